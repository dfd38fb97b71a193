"""The window's place and "maximized" across runs, on a desktop with a window manager:
closing to the tray and quitting from it, the ordinary way to leave, keeps them; so does a
start at login that the member never opens."""
import json
import os
import subprocess
import unittest

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

from dbus_tray import panel, pump_until, wait_for_item  # noqa: E402
from harness import PATIENCE, DesktopTestCase, start_program, stop, wait_for  # noqa: E402
from test_single_instance import visible_windows  # noqa: E402

X11_CLOSE = os.environ.get("BRINDLEMOOR_X11_CLOSE", "")


def x(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=10).stdout


def maximized(window):
    state = x("xprop", "-id", window, "_NET_WM_STATE")
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


class WindowState(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.wm = subprocess.Popen(["openbox", "--replace"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, self.wm)
        wait_for(lambda: "window id" in x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), what="the window manager")
        self.bus, self.watcher = panel(self)
        self.state_file = os.path.join(self.home.app_dir, ".window-state.json")

    def saved(self):
        with open(self.state_file) as f:
            return json.load(f)["main"]

    def start(self, *args):
        program = start_program(self.home, *args)
        self.addCleanup(stop, program)
        return program, wait_for_item(self.watcher)

    def quit_from_tray(self, program, item):
        item.menu().click_text("Quit Brindlemoor")
        self.assertEqual(program.wait(timeout=PATIENCE), 0)

    def seen_by_program(self, item):
        """Returns once the program has handled the X events that came before this call.

        A member maximizes long after the program has seen a move; this test does
        both within milliseconds, and a busy program would then read the place only
        when the window is maximized already (the server keeps no earlier place). The
        program's main loop answers the tray item's calls and handles one pending X
        event in each of its turns, so three answers cover the one or two configure
        events a move brings."""
        for _ in range(3):
            item.tooltip_title()

    def maximize(self, window):
        # As the window's title bar button would: a request to the window manager.
        Gdk.init([])
        display = Gdk.Display.get_default()
        GdkX11.X11Window.foreign_new_for_display(display, int(window)).maximize()
        display.flush()
        wait_for(lambda: maximized(window), what="the window maximized")

    def test_quit_from_the_tray_after_closing_to_it_keeps_the_place_and_maximized(self):
        program, item = self.start()
        window = wait_for(visible_windows, what="the window")[0]
        subprocess.run(["xdotool", "windowmove", "--sync", window, "130", "90"], check=True, timeout=10)
        self.seen_by_program(item)
        self.maximize(window)
        subprocess.run([X11_CLOSE, window], check=True, timeout=10)
        wait_for(lambda: not visible_windows(), what="the window to hide to the tray")
        at_close = self.saved()
        self.assertTrue(at_close["maximized"], at_close)
        self.assertEqual((at_close["x"], at_close["y"]), (130, 90), "the place it had before it was maximized")
        self.quit_from_tray(program, item)
        self.assertEqual(self.saved(), at_close, "quitting from the tray changed nothing")

        program, item = self.start()
        window = wait_for(visible_windows, what="the window")[0]
        wait_for(lambda: maximized(window), what="the next start maximized")
        self.quit_from_tray(program, item)
        self.assertEqual(self.saved(), at_close)

        # A start at login that the member never opens, then Quit.
        program, item = self.start("--hidden")
        pump_until(lambda: item.tooltip_title() == "Brindlemoor", what="the tray")
        self.assertEqual(visible_windows(), [])
        self.quit_from_tray(program, item)
        self.assertEqual(self.saved(), at_close)


if __name__ == "__main__":
    unittest.main()
