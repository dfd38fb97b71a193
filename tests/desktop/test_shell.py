"""The shell as a member meets it: hidden start, tray, close to tray, quit, commands
from the page, links handed over by a second start, the stored appearance."""
import os
import signal
import subprocess
import time
import unittest

from dbus_tray import panel, pump_until, wait_for_item
from harness import BOOTED, PATIENCE, DesktopTestCase, INVOKE, LISTEN, PROGRAM, printed, start_program, stop, wait_for
from notification_server import NotificationServer
from test_single_instance import visible_windows

X11_CLOSE = os.environ.get("BRINDLEMOOR_X11_CLOSE", "")


class WithTrayHost(DesktopTestCase):
    """A desktop whose panel shows notification-area items."""

    def setUp(self):
        super().setUp()
        self.bus, self.watcher = panel(self)


class Tray(WithTrayHost):
    def invoke(self, session, command, args):
        return session.execute_async(INVOKE, command, args)

    def test_hidden_start_with_a_tray_stays_unmapped(self):
        program = start_program(self.home, "--hidden", env={"BRINDLEMOOR_TRACE_LOAD": "1"})
        self.addCleanup(stop, program)
        item = wait_for_item(self.watcher)
        self.assertEqual(item.tooltip_title(), "Brindlemoor")
        # The window is shown, if at all, as it is made, before its page loads.
        wait_for(lambda: b"page-loaded " in printed(program), what="the page to load")
        self.assertEqual(visible_windows(), [])
        item.activate()
        wait_for(visible_windows, what="a left click to show the window")

    def test_the_menu_reads_as_built_and_quit_ends_with_0(self):
        program = start_program(self.home)
        self.addCleanup(stop, program)
        item = wait_for_item(self.watcher)
        menu = item.menu()
        self.assertEqual(menu.entries(), ["Open Brindlemoor", None, "Pause alerts for 1 hour",
                                          "Pause alerts for 8 hours", None, "Quit Brindlemoor"])
        menu.click_text("Quit Brindlemoor")
        self.assertEqual(program.wait(timeout=PATIENCE), 0)

    def test_the_page_drives_the_tray_and_hears_its_clicks(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        item = wait_for_item(self.watcher)
        self.assertIsInstance(s.execute_async(LISTEN, "open-chat"), int)
        answer = self.invoke(s, "sync_tray", {"count": 5, "paused": True,
                                              "groups": [{"id": -42, "name": "Book_Club [EU]", "unread": 5}]})
        self.assertEqual(answer, {"value": None})
        pump_until(lambda: item.tooltip_title() == "Brindlemoor \u2014 5 unread, alerts paused",
                   what="the new tooltip")
        menu = item.menu()
        pump_until(lambda: "Book_Club [EU] (5)" in menu.entries(), what="the new menu")
        self.assertEqual(menu.entries(), ["Open Brindlemoor", None, "Book_Club [EU] (5)", None, "Resume alerts",
                                          None, "Quit Brindlemoor"])
        menu.click_text("Book_Club [EU] (5)")
        received = s.wait_script("return window.__received.length ? window.__received : null",
                                 what="open-chat on the page")
        self.assertEqual([(m["event"], m["payload"]) for m in received], [("open-chat", -42)])

        refused = self.invoke(s, "plugin:dialog|open", {})
        self.assertEqual(refused, {"error": "Command plugin:dialog|open not allowed by ACL"})
        bad = self.invoke(s, "sync_tray", {"count": -1, "groups": []})
        self.assertTrue(bad["error"].startswith("invalid args `count` for command `sync_tray`: "), bad)
        self.assertEqual(self.invoke(s, "Sync_tray", {}), {"error": "Command Sync_tray not found"})

    def test_quit_app_ends_the_program_with_0_even_with_sends_pending(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        self.assertEqual(self.invoke(s, "set_sends_pending", {"pending": True}), {"value": None})
        pid = int(subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brindlemoor$",
                                  "getwindowpid"], capture_output=True, text=True, timeout=10).stdout.split()[0])
        # The program ends before it could answer, so the call is not awaited.
        s.execute_then_end("setTimeout(() => fetch('ipc://localhost/quit_app', {method: 'POST', body: '{}',"
                           " headers: {'Content-Type': 'application/json'}}), 200);")
        wait_for(lambda: not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split()[2] == "Z",
                 what="the program to end")


class CloseToTray(WithTrayHost):
    def setUp(self):
        super().setUp()
        self.server = NotificationServer(self, self.bus, capabilities=None)

    def close_window(self):
        window = wait_for(visible_windows, what="the window")[0]
        subprocess.run([X11_CLOSE, window], check=True, timeout=10)
        wait_for(lambda: not visible_windows(), what="the window to hide")

    def test_first_close_hides_with_one_notice_the_second_without(self):
        program = start_program(self.home)
        self.addCleanup(stop, program)
        item = wait_for_item(self.watcher)
        self.close_window()
        pump_until(lambda: self.server.notices(), what="the notice")
        self.assertEqual(self.server.notices(), [("Brindlemoor is still running",
                                           "Chat alerts keep coming. Find it in the system tray, or quit from there.")])
        marker = os.path.join(self.home.app_dir, "background-hint-shown")
        self.assertEqual(open(marker, "rb").read(), b"1")
        item.activate()
        wait_for(visible_windows, what="the window back")
        self.close_window()
        time.sleep(0.5)
        self.assertEqual(len(self.server.notices()), 1)
        self.assertIsNone(program.poll(), "closing hid the window; the program runs on")


class WithoutTray(DesktopTestCase):
    def test_hidden_start_without_a_tray_shows_the_window_and_close_quits(self):
        program = start_program(self.home, "--hidden", stderr=subprocess.PIPE)
        self.addCleanup(stop, program)
        wait_for(visible_windows, what="the window")
        window = visible_windows()[0]
        subprocess.run([X11_CLOSE, window], check=True, timeout=10)
        self.assertEqual(program.wait(timeout=PATIENCE), 0)
        self.assertIn(b"tray icon unavailable, close will quit instead: ", program.stderr.read())

    def test_a_second_start_delivers_its_link_to_the_page(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        self.assertIsInstance(s.execute_async(LISTEN, "deep-link://new-url"), int)
        second = subprocess.run([PROGRAM, "brindlemoor://chat/42?message=7"], env=self.home.env(),
                                capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)
        received = s.wait_script("return window.__received.length ? window.__received : null",
                                 what="the link on the page")
        self.assertEqual(received[0]["payload"], ["brindlemoor://chat/42?message=7"])
        answer = s.execute_async(INVOKE, "plugin:deep-link|get_current", {})
        self.assertEqual(answer, {"value": ["brindlemoor://chat/42?message=7"]})

    def test_a_dark_appearance_file_darkens_the_window_before_the_page_paints(self):
        os.makedirs(self.home.app_dir, exist_ok=True)
        with open(os.path.join(self.home.app_dir, "appearance"), "w") as f:
            f.write("dark")
        program = start_program(self.home)
        self.addCleanup(stop, program)

        # The page cannot paint while its web process is held: what shows is the window's own.
        def web_process():
            found = subprocess.run(["pgrep", "-P", str(program.pid), "-f", "WebKitWebProcess"],
                                   capture_output=True, text=True, timeout=10).stdout.split()
            return int(found[0]) if found else None
        page = wait_for(web_process, interval=0.001, what="the page's web process")
        os.kill(page, signal.SIGSTOP)
        self.addCleanup(resume, page)
        window = wait_for(visible_windows, what="the window")[0]

        def colour():
            shot = subprocess.run(["import", "-window", window, "png:-"], capture_output=True, timeout=20).stdout
            return pixel_at(shot, 20, 20)
        wait_for(lambda: colour() == (0x14, 0x13, 0x12), what="the dark background")


def resume(pid):
    try:
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        pass


def pixel_at(png_bytes, x, y):
    """The colour of one pixel of a PNG, read with ImageMagick."""
    out = subprocess.run(["convert", "png:-", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         input=png_bytes, capture_output=True, timeout=10).stdout.decode()
    hexcolour = out.strip().splitlines()[-1].split("#")[1][:6]
    return tuple(int(hexcolour[i:i + 2], 16) for i in (0, 2, 4))


if __name__ == "__main__":
    unittest.main()
