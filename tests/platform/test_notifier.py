"""Desktop notifications through libnotify, against a recording notification server."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from probe import Probe
from gi.repository import GLib
from dbus_tray import call, name_has_owner, pump_until, session_bus

SERVER = "org.freedesktop.Notifications"
SERVER_PATH = "/org/freedesktop/Notifications"
MOCK = "org.freedesktop.DBus.Mock"


class RecordingServer:
    """python3-dbusmock's notification daemon; it records every call made to it."""

    def __init__(self, bus):
        self.bus = bus
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon",
             "-p", json.dumps({"capabilities": "body actions"})],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pump_until(lambda: name_has_owner(bus, SERVER), what="the notification server")

    def notify_calls(self):
        calls = call(self.bus, SERVER, SERVER_PATH, MOCK, "GetCalls")[0]
        return [args for _, method, args in calls if method == "Notify"]

    def replace_notify(self, code):
        call(self.bus, SERVER, SERVER_PATH, MOCK, "AddMethod",
             (SERVER, "Notify", "susssasa{sv}i", "u", code), "(sssss)")

    def click(self, notification_id, action="default"):
        call(self.bus, SERVER, SERVER_PATH, MOCK, "EmitSignal",
             (SERVER, "ActionInvoked", "us", [GLib.Variant("u", notification_id), GLib.Variant("s", action)]),
             "(sssav)")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=5)


class Notifications(unittest.TestCase):
    def setUp(self):
        self.bus = session_bus()
        self.server = RecordingServer(self.bus)
        self.addCleanup(self.server.stop)
        self.probe = Probe("notify")
        self.addCleanup(self.probe.finish)

    def test_title_and_body_reach_the_server_and_a_click_comes_back(self):
        self.probe.send("server")
        self.probe.expect("server", available=True)
        notices = [
            ("Brindlemoor is still running",
             "Chat alerts keep coming. Find it in the system tray, or quit from there."),
            ("Brindlemoor — 2 unread", "Book_Club [EU]: <b>not markup</b> & more"),
        ]
        for title, body in notices:
            self.probe.send("notify", title=title, body=body)
        calls = pump_until(lambda: len(self.server.notify_calls()) == 2 and self.server.notify_calls(),
                           what="two Notify calls")
        for (app_name, _replaces, _icon, summary, text, actions, _hints, _timeout), (title, body) in zip(calls, notices):
            self.assertEqual((app_name, summary, text), ("Brindlemoor Probe", title, body))
            self.assertEqual(actions[0::2], ["default"], "a click on the body is the one action offered")

        # The mock numbers notifications from 1; a click on the first comes back to the program.
        self.server.click(1)
        self.probe.expect("activated")

    def test_showing_does_not_wait_for_the_server(self):
        # The server holds the call until the test lets it go: a probe whose main loop
        # waited for the answer could say nothing before that, however long it is given.
        release = os.path.join(tempfile.mkdtemp(prefix="bm-notify-"), "release")
        self.addCleanup(shutil.rmtree, os.path.dirname(release), ignore_errors=True)
        self.addCleanup(lambda: open(release, "w").close())
        self.server.replace_notify(
            f"import os, time\nwhile not os.path.exists({release!r}): time.sleep(0.05)\nret = 9")
        self.probe.send("notify", title="slow", body="server")
        self.probe.expect("done", cmd="notify")
        self.probe.send("server")
        self.probe.expect("server", available=True)
        open(release, "w").close()
        # The mock answers one call at a time: asking before it has let the held call go may time out.
        def held_call_recorded():
            try:
                return self.server.notify_calls()
            except GLib.Error:
                return None

        pump_until(held_call_recorded, what="the held Notify call")


class NoServer(unittest.TestCase):
    def test_without_a_server_nothing_is_available_and_showing_is_harmless(self):
        activatable = call(session_bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListActivatableNames")[0]
        if SERVER in activatable:
            self.skipTest("this machine's session bus starts a notification server on demand")
        probe = Probe("notify")
        probe.send("server")
        probe.expect("server", available=False)
        probe.send("notify", title="nobody", body="listens")
        probe.send("server")
        probe.expect("server", available=False)
        self.assertEqual(probe.finish(), 0)


if __name__ == "__main__":
    unittest.main()
