"""What the shell puts on the session bus, and a bus that goes: texts from the page too
large for one bus message are shortened (a bus drops a client whose message is over its
limit), a notification body is escaped for a server that reads markup, and a program
whose bus connection is lost runs on and keeps its state at quit."""
import os
import subprocess
import unittest

from dbus_tray import panel, pump_until, session_bus, wait_for_item
from harness import BOOTED, DesktopTestCase, INVOKE, OUTPUT, alive, program_pid, stop, wait_for
from notification_server import NotificationServer

ELLIPSIS = "\u2026"

# Calls a command with arguments made in the page, too large to pass from the test: the
# script begins with what makes `args`.
def invoke_made(make):
    return make + """
const [command] = arguments;
const done = arguments[arguments.length - 1];
fetch('ipc://localhost/' + encodeURIComponent(command), {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)})
  .then(r => r.text().then(t => done(r.ok ? {value: JSON.parse(t)} : {error: t})),
        e => done({error: 'fetch failed: ' + e}));
"""


# Eight group names of 8 MiB each in UTF-8 (an "é" is two bytes).
HUGE_GROUPS = invoke_made("""
const groups = [];
for (let i = 0; i < 8; i++) groups.push({id: i + 1, name: i + '\u00e9'.repeat(4 << 20), unread: i + 1});
const args = {count: 36, groups};
""")
HUGE_NOTIFICATION = invoke_made("const args = {options: {title: 'T'.repeat(1000), body: 'x'.repeat(140e6)}};")


class OversizedTexts(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.bus, self.watcher = panel(self)
        self.server = NotificationServer(self, self.bus)

    def start(self):
        s = self.session()
        s.set_script_timeout(120_000)
        s.wait_script(BOOTED, what="the page")
        return s, program_pid(self.home)

    def test_eight_tray_names_of_8_mib_and_a_140_mb_notification_leave_the_program_running(self):
        s, pid = self.start()
        item = wait_for_item(self.watcher)
        answer = s.execute_async(HUGE_GROUPS, "sync_tray")
        self.assertEqual(answer, {"value": None})
        menu = item.menu()
        # Open, separator, the 8 groups, separator, the two pause items, separator, Quit.
        entries = pump_until(lambda: len(menu.entries()) == 15 and menu.entries(), what="the menu with the groups")
        for i in range(8):
            self.assertEqual(entries[2 + i], f"{i}" + "\u00e9" * 498 + ELLIPSIS + f" ({i + 1})")
        self.assertTrue(alive(pid))

        answer = s.execute_async(HUGE_NOTIFICATION, "plugin:notification|notify")
        self.assertEqual(answer, {"value": None})
        notices = pump_until(self.server.notices, what="the notification", timeout=120)
        self.assertEqual(notices, [("T" * 499 + ELLIPSIS, "x" * 499 + ELLIPSIS)])

        # Still on the bus, and still answering the page.
        self.assertEqual(item.tooltip_title(), "Brindlemoor \u2014 36 unread")
        self.assertIn("value", s.execute_async(INVOKE, "plugin:app|version", {}))
        self.assertTrue(alive(pid))


class Markup(DesktopTestCase):
    def test_a_body_reaches_a_markup_server_escaped_and_reads_as_typed(self):
        bus = session_bus()
        server = NotificationServer(self, bus, capabilities="body body-markup actions")
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        typed = "5 < 6 & done: <b>bold</b> 'quoted' \"too\" &amp;"
        answer = s.execute_async(INVOKE, "plugin:notification|notify",
                                 {"options": {"title": "Tea & <cake>", "body": typed}})
        self.assertEqual(answer, {"value": None})
        pump_until(server.notices, what="the notification")
        # The title is plain text to every server; only the body is read as markup.
        self.assertEqual(server.notices(), [(
            "Tea & <cake>",
            "5 &lt; 6 &amp; done: &lt;b&gt;bold&lt;/b&gt; &apos;quoted&apos; &quot;too&quot; &amp;amp;")])


# A session bus that drops any client whose message is over 2 KiB, as a desktop's bus does
# beyond its own (larger) limits.
SMALL_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_message_size">2048</limit>
</busconfig>
"""


class LostBus(DesktopTestCase):
    """The program on a session bus of its own, with a small message limit."""

    def setUp(self):
        super().setUp()
        config = os.path.join(self.home.root, "bus.conf")
        with open(config, "w") as f:
            f.write(SMALL_BUS)
        with OUTPUT.file("dbus-daemon") as log:
            self.daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                                           stdout=subprocess.PIPE, stderr=log)
        self.addCleanup(stop, self.daemon)
        self.address = self.daemon.stdout.readline().decode().strip()
        self.assertTrue(self.address.startswith("unix:"), self.address)
        # A notification server on it, for the program to send its notification to.
        server = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
                                  env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, server)
        wait_for(lambda: self.ask("NameHasOwner", "string:org.freedesktop.Notifications")[-1:] == ["true"],
                 what="the notification server")

    def ask(self, method, *args):
        """The words of the bus daemon's answer to `method`."""
        return subprocess.run(["dbus-send", f"--bus={self.address}", "--print-reply=literal",
                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               f"org.freedesktop.DBus.{method}", *args],
                              capture_output=True, text=True, timeout=10).stdout.split()

    def connections_of(self, pid):
        """The unique names of the connections of process `pid` to the test's bus."""
        names = set()
        for name in self.ask("ListNames"):
            if name.startswith(":"):
                answer = self.ask("GetConnectionUnixProcessID", f"string:{name}")
                if answer[-1:] == [str(pid)]:
                    names.add(name)
        return names

    def test_the_program_runs_on_without_its_bus_and_keeps_its_state_at_quit(self):
        s = self.session(env={"DBUS_SESSION_BUS_ADDRESS": self.address})
        s.wait_script(BOOTED, what="the page")
        pid = program_pid(self.home)
        connections = wait_for(lambda: self.connections_of(pid), what="the program on its bus")
        state = os.path.join(self.home.app_dir, ".window-state.json")
        self.assertFalse(os.path.exists(state))

        # Each of 500 characters is 4 bytes in UTF-8: the bus drops the program for this one.
        self.assertEqual(s.execute_async(INVOKE, "plugin:notification|notify",
                                         {"options": {"title": "Too long", "body": "\U0001F600" * 500}}),
                         {"value": None})
        # The program has another connection of its own (the accessibility library's); the
        # shared one is dropped.
        wait_for(lambda: connections - self.connections_of(pid), what="the bus to drop the program")
        # A program that GLib ends on a lost bus is gone well within this.
        for _ in range(20):
            self.assertEqual(s.execute_async(INVOKE, "plugin:notification|notify",
                                             {"options": {"title": "Nobody hears", "body": "this"}}),
                             {"value": None})
            self.assertEqual(s.execute_async(INVOKE, "plugin:notification|is_permission_granted", {}),
                             {"value": False})
            self.assertEqual(s.execute_async(INVOKE, "sync_tray", {"count": 1, "groups": []}), {"value": None})
        self.assertTrue(alive(pid))

        s.execute_then_end("setTimeout(() => fetch('ipc://localhost/quit_app', {method: 'POST', body: '{}',"
                           " headers: {'Content-Type': 'application/json'}}), 200);")
        wait_for(lambda: not alive(pid), what="the program to quit")
        wait_for(lambda: os.path.exists(state), timeout=5, what="the window state kept at quit")


if __name__ == "__main__":
    unittest.main()
