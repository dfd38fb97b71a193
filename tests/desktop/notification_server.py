"""A recording notification server on the session bus (python-dbusmock's notification
daemon) in place of a desktop's: the program's notifications are read back from it, and
it reports a member's click on one as a desktop's server does."""
import json
import subprocess

from gi.repository import GLib

from dbus_tray import call, name_has_owner, pump_until
from harness import stop

NOTIFICATIONS = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
MOCK = "org.freedesktop.DBus.Mock"


class NotificationServer:
    """Runs for the length of `test`; `capabilities` are those it announces (None: the
    daemon's own)."""

    def __init__(self, test, bus, capabilities="body actions"):
        self.bus = bus
        command = ["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"]
        if capabilities is not None:
            command += ["-p", json.dumps({"capabilities": capabilities})]
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(stop, self.process)
        pump_until(lambda: name_has_owner(bus, NOTIFICATIONS), what="the notification server")

    def notify_calls(self):
        """The arguments of every Notify call so far, in order."""
        calls = call(self.bus, NOTIFICATIONS, PATH, MOCK, "GetCalls")[0]
        return [args for _, method, args in calls if method == "Notify"]

    def notices(self):
        """(title, body) of every notification so far."""
        return [(args[3], args[4]) for args in self.notify_calls()]

    def click(self, number):
        """The member clicks notification `number`: the server reports its default action.
        The daemon numbers new notifications from 1 in the order they came."""
        call(self.bus, NOTIFICATIONS, PATH, MOCK, "EmitSignal",
             (NOTIFICATIONS, "ActionInvoked", "us", [GLib.Variant("u", number), GLib.Variant("s", "default")]),
             "(sssav)")
