"""A second start brings the running copy's window forward on a desktop with a window
manager, using the activation token the desktop gave that start; and a start that comes
while the running copy is still starting up is not lost."""
import os
import signal
import subprocess
import unittest

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402

from dbus_tray import panel  # noqa: E402
from harness import PATIENCE, DesktopTestCase, PROGRAM, start_program, stop, wait_for  # noqa: E402
from test_single_instance import visible_windows  # noqa: E402

# A window of another program that the member clicked last.
OTHER_WINDOW = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk;"
                " w = Gtk.Window(title='Other program'); w.set_default_size(400, 300);"
                " w.connect('destroy', Gtk.main_quit); w.show_all(); Gtk.main()")


def x(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=10).stdout


def active_window():
    return x("xdotool", "getactivewindow").strip()


def window_named(name):
    return x("xdotool", "search", "--onlyvisible", "--name", f"^{name}$").split()


class WithWindowManager(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.wm = subprocess.Popen(["openbox", "--replace"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, self.wm)
        wait_for(lambda: "window id" in x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), what="the window manager")
        Gtk.init([])
        # A window of the test's own, unmapped, whose only use is to read the X server's clock.
        self.clock = Gtk.Window()
        self.clock.realize()

    def server_time(self):
        return GdkX11.x11_get_server_time(self.clock.get_window())

    def test_a_second_start_with_a_token_makes_the_running_window_active(self):
        program = start_program(self.home)
        self.addCleanup(stop, program)
        ours = wait_for(visible_windows, what="the program's window")[0]

        other = subprocess.Popen(["/usr/bin/python3", "-c", OTHER_WINDOW])
        self.addCleanup(stop, other)
        theirs = wait_for(lambda: window_named("Other program"), what="the other window")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", theirs], check=True, timeout=10)
        subprocess.run(["xdotool", "mousemove", "--window", theirs, "40", "40", "click", "1"], check=True, timeout=10)
        wait_for(lambda: active_window() == theirs, what="the other window to be active")

        # What a launcher gives the program it starts for a click at this moment.
        token = f"launcher-1-{os.getpid()}_TIME{self.server_time()}"
        second = subprocess.run([PROGRAM], env=self.home.env(DESKTOP_STARTUP_ID=token),
                                capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(lambda: active_window() == ours, what="the running copy's window to be active")
        self.assertIn(f'= "{token}"', x("xprop", "-id", ours, "_NET_STARTUP_ID"),
                      "the window was presented with the token")

    def test_a_second_start_during_the_first_ones_start_up_shows_the_window(self):
        # With a tray the first copy, started hidden, would stay in it.
        panel(self)
        sock = os.path.join(self.home.runtime, "app.brindlemoor.desktop.sock")
        primary = start_program(self.home, "--hidden")
        self.addCleanup(stop, primary)
        # Held still the moment it listens, long before its window exists. The socket's file
        # is there from its bind, a step before it listens: stopped between the two, the first
        # copy would refuse the second until it goes on, and the second would not be waiting yet.
        wait_for(lambda: listening(sock), interval=0.001, what="the first copy to listen")
        primary.send_signal(signal.SIGSTOP)
        self.addCleanup(lambda: primary.poll() is None and primary.send_signal(signal.SIGCONT))
        second = subprocess.Popen([PROGRAM], env=self.home.env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(stop, second)
        # The hand-over is written and waits in the socket for the first copy to read it.
        wait_for(lambda: waiting_for_answer(second.pid), what="the second copy to hand over")
        self.assertEqual(visible_windows(), [])
        primary.send_signal(signal.SIGCONT)
        self.assertEqual(second.wait(timeout=PATIENCE), 0, second.stderr.read())
        wait_for(visible_windows, what="the window the second start asked for")
        self.assertIsNone(primary.poll())


def listening(path):
    """True once a socket at `path` listens: the kernel's table of this network namespace's
    local sockets marks a listening one with the flag __SO_ACCEPTCON."""
    with open("/proc/net/unix") as f:
        next(f)  # the heading
        for line in f:
            fields = line.split()
            if len(fields) >= 8 and fields[7] == path and int(fields[3], 16) & 0x10000:
                return True
    return False


def waiting_for_answer(pid):
    """True once the process sleeps in poll(), as the second copy does for the first's answer."""
    try:
        with open(f"/proc/{pid}/wchan") as f:
            return "poll" in f.read()
    except FileNotFoundError:
        return False


if __name__ == "__main__":
    unittest.main()
