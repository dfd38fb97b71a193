"""The files the program reads and edits at its start, as a member's desktop may have
them: the member's mimeapps.list a link into a folder they keep elsewhere, and a FIFO
(or another file that is no regular file) in place of a file the program reads."""
import os
import stat
import unittest

from harness import PATIENCE, DesktopTestCase, start_program, stop, wait_for
from test_single_instance import visible_windows

HANDLER_LINE = "x-scheme-handler/brindlemoor=brindlemoor-handler.desktop"


class MemberFiles(DesktopTestCase):
    def start(self):
        program = start_program(self.home)
        self.addCleanup(stop, program)
        return program

    def test_a_linked_mimeapps_list_keeps_its_link_and_mode_and_gets_the_scheme(self):
        dotfiles = os.path.join(self.home.root, "dotfiles")
        os.makedirs(dotfiles)
        target = os.path.join(dotfiles, "mimeapps.list")
        with open(target, "w") as f:
            f.write("[Default Applications]\ntext/html=browser.desktop\n")
        os.chmod(target, 0o644)
        link = os.path.join(self.home.config, "mimeapps.list")
        os.symlink("../dotfiles/mimeapps.list", link)

        self.start()

        def registered():
            with open(target) as f:
                return HANDLER_LINE in f.read()
        wait_for(registered, what="the scheme registered in the linked file")
        self.assertEqual(os.readlink(link), "../dotfiles/mimeapps.list")
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o644)
        with open(target) as f:
            self.assertIn("text/html=browser.desktop\n", f.read())
        self.assertEqual(sorted(os.listdir(dotfiles)), ["mimeapps.list"])

    def test_a_fifo_in_place_of_a_file_read_at_the_start_does_not_hold_it_up(self):
        for where in (os.path.join(self.home.app_dir, "appearance"),
                      os.path.join(self.home.app_dir, ".window-state.json"),
                      os.path.join(self.home.config, "mimeapps.list")):
            with self.subTest(where=os.path.relpath(where, self.home.config)):
                os.makedirs(os.path.dirname(where), exist_ok=True)
                # An earlier start made the file; the FIFO takes its place.
                if os.path.lexists(where):
                    os.remove(where)
                os.mkfifo(where)
                program = self.start()
                wait_for(visible_windows, timeout=PATIENCE, what="the window")
                stop(program)
                wait_for(lambda: not visible_windows(), what="the window to go")
                # The member's FIFO is no list to edit: it is left as it was.
                if where.endswith("mimeapps.list"):
                    self.assertTrue(stat.S_ISFIFO(os.lstat(where).st_mode))


if __name__ == "__main__":
    unittest.main()
