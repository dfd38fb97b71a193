"""A page whose web process dies: the program loads it again, shown or hidden as the window
was, so the member is back signed in on the same page and alerts keep coming; a process
that keeps dying gets a native notice in the window with a button that tries again,
never a loop of reloads."""
import os
import signal
import subprocess
import unittest

from dbus_tray import panel, pump_until, wait_for_item
from harness import OUTPUT, SIGNED_IN_FRAME, alive, children, cmdline, printed, start_program, stop, wait_for
from local_service import ServiceCase, api, joined, open_signed_in, subscribers, token_for
from notification_server import NotificationServer
from test_single_instance import visible_windows

X11_CLOSE = os.environ.get("BRINDLEMOOR_X11_CLOSE", "")
MEMBER = "member@brindlemoor.test"
BEA = "bea@brindlemoor.test"
WELCOME = 1
ROUTE = "/partners"
# A driver ends its session when the page's process dies, so the page is watched from
# outside: the program's trace of its loads and addresses, the member's realtime
# connection at the local service, and the alerts at the notification server.
TRACE = {"BRINDLEMOOR_TRACE_LOAD": "1"}
CHANNEL = f"App.Models.Group.{WELCOME}"
CRASH_SEEN = b"the page's process ended: it crashed"


def web_processes(program):
    return [pid for pid in children(program) if alive(pid) and "WebKitWebProcess" in " ".join(cmdline(pid))]


class PageProcess(ServiceCase):
    def setUp(self):
        super().setUp()
        self.bus, self.watcher = panel(self)
        self.alerts = NotificationServer(self, self.bus)
        self.bea = token_for(BEA)
        # Signed in once in a driven run; the page keeps its session for the next runs.
        s = self.session()
        open_signed_in(s, MEMBER, ROUTE)
        s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")
        s.close()
        wait_for(lambda: subscribers(f"App.Models.Group.{WELCOME}") == 0, what="the driven run to end")

    def start_on_route(self):
        self.joins = joined(CHANNEL)
        program = start_program(self.home, f"brindlemoor:/{ROUTE}", env=TRACE)
        self.addCleanup(stop, program)
        wait_for_item(self.watcher)
        self.wait_signed_in_on_route(program, loads=1)
        return program

    def loads(self, program):
        return [line.split()[2] for line in printed(program).decode().splitlines()
                if line.startswith("page-loaded ") and len(line.split()) > 2]

    def address(self, program):
        lines = [line for line in printed(program).decode().splitlines()
                 if line.startswith(("page-loaded ", "page-address "))]
        return lines[-1].split()[-1] if lines else None

    def wait_signed_in_on_route(self, program, loads):
        wait_for(lambda: len(self.loads(program)) == loads, what=f"load {loads} of the page")
        wait_for(lambda: joined(CHANNEL) > self.joins, what="the member's realtime connection of this load")
        wait_for(lambda: self.address(program) == "app://localhost" + ROUTE, what=f"the page on {ROUTE}")

    def kill_page(self, program):
        """Kills the page's web process, as a crash would, and answers once the program has
        seen it end. The dead page's realtime connection is the network process's to close,
        and it may still be open when the new page joins, so the new page is told by a join
        counted after the kill, not by the old connection's end."""
        ended = printed(program).count(CRASH_SEEN)
        self.joins = joined(CHANNEL)
        pages = wait_for(lambda: web_processes(program.pid), what="the page's web process")
        for pid in pages:
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not any(alive(pid) for pid in pages), what="the web process to end")
        wait_for(lambda: printed(program).count(CRASH_SEEN) > ended, what="the program to see the page's process end")

    def alert_comes(self, text):
        before = len(self.alerts.notices())
        api("POST", f"api/chat-groups/{WELCOME}/messages", {"type": "text", "content": text}, token=self.bea)
        pump_until(lambda: len(self.alerts.notices()) > before, what=f"the alert of {text!r}")
        self.assertEqual(self.alerts.notices()[-1][1], text)

    def test_a_killed_page_comes_back_signed_in_on_its_page_shown_and_hidden(self):
        program = self.start_on_route()
        window = wait_for(visible_windows, what="the window")[0]

        self.kill_page(program)
        self.wait_signed_in_on_route(program, loads=2)
        self.assertEqual(self.loads(program)[-1], "app://localhost" + ROUTE, "loaded again where it was")
        self.assertTrue(visible_windows(), "the window stays shown")
        self.alert_comes("Back again?")

        subprocess.run([X11_CLOSE, window], check=True, timeout=10)
        wait_for(lambda: not visible_windows(), what="the window to hide to the tray")
        self.kill_page(program)
        self.wait_signed_in_on_route(program, loads=3)
        self.assertEqual(visible_windows(), [], "the page came back hidden")
        self.alert_comes("Still there?")

    def test_a_page_that_keeps_dying_gets_a_notice_whose_button_tries_again(self):
        program = self.start_on_route()
        for loads in (2, 3):
            self.kill_page(program)
            self.wait_signed_in_on_route(program, loads)
        self.kill_page(program)
        wait_for(lambda: b"it keeps ending, so the window offers to try again" in printed(program),
                 what="the program to offer to try again")
        window = visible_windows()[0]
        subprocess.run(["import", "-window", window, os.path.join(OUTPUT.folder, "notice.png")], timeout=20, check=True)
        # Enter presses the notice's button, which has the focus.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=10, check=True)
        subprocess.run(["xdotool", "key", "--window", window, "Return"], timeout=10, check=True)
        self.wait_signed_in_on_route(program, loads=4)
        self.assertIn(b"loading the page again, as the member asked", printed(program))
        self.assertEqual(printed(program).count(b"; loading the page again"), 2, "no third reload by itself")
        self.alert_comes("Are you well?")


if __name__ == "__main__":
    unittest.main()
