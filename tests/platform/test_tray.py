"""The tray over D-Bus (StatusNotifierItem + dbusmenu) and its XEmbed fallback."""
import subprocess
import time
import unittest

from probe import Probe
from dbus_tray import Watcher, pump_until, session_bus, wait_for_item

# The probe's menu, as the user must see it (None: a separator).
MENU = [
    ("open", "Open Brindlemoor"),
    None,
    ("chat:7", "Book_Club [EU] (3)"),
    ("chat:-42", "(Garden) & <Allotment> (12)"),
    None,
    ("pause:1", "Pause alerts for 1 hour"),
    ("pause:8", "Pause alerts for 8 hours"),
    None,
    ("quit", "Quit Brindlemoor"),
]


def shown(menu):
    return [None if entry is None else entry[1] for entry in menu]


def menu_command(menu):
    return [{"separator": True} if entry is None else {"id": entry[0], "text": entry[1]} for entry in menu]


def probe_icon_argb():
    """The probe's 44 x 44 image as the item must send it: A, R, G, B per pixel."""
    out = bytearray()
    for y in range(44):
        for x in range(44):
            out += bytes([40 + x + y, x * 5, y * 5, 200 + x % 7])
    return bytes(out)


class StatusNotifierTray(unittest.TestCase):
    def setUp(self):
        self.bus = session_bus()
        self.watcher = Watcher(self.bus)
        self.addCleanup(lambda: self.watcher.stop())
        self.watcher.register_host()
        self.probe = Probe("tray")
        self.addCleanup(self.probe.finish)
        self.probe.expect("tray", ok=True)
        self.item = wait_for_item(self.watcher, f"org.kde.StatusNotifierItem-{self.probe.pid}-")
        self.menu = self.item.menu()

    def test_item_carries_tooltip_icon_and_menu(self):
        props = self.item.properties()
        self.assertEqual(props["Category"], "ApplicationStatus")
        self.assertEqual(props["Status"], "Active")
        self.assertFalse(props["ItemIsMenu"], "a left click activates instead of opening the menu")
        self.assertEqual(props["ToolTip"], ("", [], "Brindlemoor", ""))
        self.assertEqual(props["Title"], "Brindlemoor")
        [(width, height, pixels)] = props["IconPixmap"]
        self.assertEqual((width, height), (44, 44))
        self.assertEqual(bytes(pixels), probe_icon_argb())
        self.assertEqual(props["Menu"], self.menu.path)

    def test_menu_reads_as_given_and_each_click_names_its_item(self):
        self.assertEqual(self.menu.entries(), shown(MENU))
        _, items = self.menu.layout()
        # The protocol's mnemonic marker is escaped, nothing else is touched.
        self.assertIn("Book__Club [EU] (3)", [item.get("label") for item in items])
        for item in items:
            self.assertTrue(item["enabled"] and item["visible"], item)
        self.assertEqual(len({item["id"] for item in items}), len(items), "every bus id names one item")

        for entry in MENU:
            if entry is not None:
                with self.subTest(item=entry[0]):
                    self.menu.click_text(entry[1])
                    self.probe.expect("menu", id=entry[0])

        # A separator or a mere hover chooses nothing: the next line is the icon's click.
        separator = next(item["id"] for item in items if item.get("type") == "separator")
        self.menu.click(separator)
        self.menu.send_event(self.menu.number_of("Quit Brindlemoor"), "hovered")
        self.item.activate(10, 10)
        self.probe.expect("icon", kind="click", button="left", state="up", tray="main")
        self.item.secondary_activate()
        self.probe.expect("icon", kind="click", button="middle", state="up")

        unknown = max(item["id"] for item in items) + 100
        errors = self.menu.event_group([(self.menu.number_of("Book_Club [EU] (3)"), "clicked"), (unknown, "clicked")])
        self.assertEqual(errors, [unknown])
        self.probe.expect("menu", id="chat:7")
        # One line per click: the separator and the hover above added none.
        self.assertEqual(sum(1 for line in self.probe.seen if line["event"] == "menu"), 7)

    def test_tooltip_and_menu_change_while_shown(self):
        item_signals = self.item.signals()
        self.addCleanup(item_signals.close)
        menu_signals = self.menu.signals()
        self.addCleanup(menu_signals.close)

        self.probe.send("tooltip", text="Brindlemoor — 3 unread, alerts paused")
        self.probe.expect("done", cmd="tooltip", ok=True)
        item_signals.wait("NewToolTip")
        self.assertEqual(self.item.tooltip_title(), "Brindlemoor — 3 unread, alerts paused")

        first_revision, _ = self.menu.layout()
        old_quit = self.menu.number_of("Quit Brindlemoor")
        paused = [("open", "Open Brindlemoor"), None, ("pause:0", "Resume alerts"), None, ("quit", "Quit Brindlemoor")]
        self.probe.send("menu", items=menu_command(paused))
        self.probe.expect("done", cmd="menu", ok=True)
        [(revision, parent)] = menu_signals.wait("LayoutUpdated")
        self.assertGreater(revision, first_revision)
        self.assertEqual(parent, 0)
        self.assertEqual(self.menu.layout()[0], revision)
        self.assertEqual(self.menu.entries(), shown(paused))
        self.menu.click_text("Resume alerts")
        self.probe.expect("menu", id="pause:0")
        # A menu drawn from the older layout still names the same item.
        self.menu.click(old_quit)
        self.probe.expect("menu", id="quit")

        self.probe.send("menu", items=menu_command(MENU))
        pump_until(lambda: len(menu_signals.seen) == 2, what="a second LayoutUpdated")
        self.assertGreater(menu_signals.seen[1][1][0], revision)
        self.assertEqual(self.menu.entries(), shown(MENU))

    def test_item_registers_again_with_a_restarted_watcher(self):
        self.watcher.stop()
        self.watcher = Watcher(self.bus)
        self.watcher.register_host()
        again = wait_for_item(self.watcher, f"org.kde.StatusNotifierItem-{self.probe.pid}-")
        self.assertEqual(again.name, self.item.name)
        self.assertEqual(again.tooltip_title(), "Brindlemoor")


def start_trayer():
    trayer = subprocess.Popen(["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                               "--heighttype", "pixel", "--height", "30"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pump_until(lambda: visible_windows("--class", "trayer"), what="trayer's panel")
    return trayer


def visible_windows(*query):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", *query], capture_output=True, text=True, timeout=10)
    return found.stdout.split()


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=5)


class Fallbacks(unittest.TestCase):
    def setUp(self):
        self.bus = session_bus()

    def test_without_a_host_or_an_xembed_tray_making_the_tray_fails(self):
        for watcher_runs in (False, True):
            with self.subTest(watcher_runs=watcher_runs):
                watcher = Watcher(self.bus) if watcher_runs else None
                try:
                    probe = Probe("tray")
                    line = probe.expect("tray", ok=False)
                    self.assertIn("no StatusNotifier host is registered", line["message"])
                    self.assertIn("no XEmbed system tray", line["message"])
                    self.assertEqual(probe.finish(), 3)
                    if watcher:
                        self.assertEqual(watcher.items(), [], "an item nobody shows is not registered")
                finally:
                    if watcher:
                        watcher.stop()

    def test_xembed_tray_serves_when_no_host_shows_items(self):
        trayer = start_trayer()
        self.addCleanup(stop, trayer)
        watcher = Watcher(self.bus)  # a watcher, but no host: the item would not be shown
        self.addCleanup(watcher.stop)
        probe = Probe("tray")
        self.addCleanup(probe.finish)
        probe.expect("tray", ok=True)
        [icon] = pump_until(lambda: visible_windows("--pid", str(probe.pid)), what="the icon embedded in trayer")
        self.assertEqual(watcher.items(), [])

        xdotool("mousemove", "--window", icon, "5", "5", "click", "1")
        probe.expect("icon", kind="click", button="left", state="down")
        probe.expect("icon", kind="click", button="left", state="up")

        probe.send("tooltip", text="Brindlemoor — 2 unread")
        probe.expect("done", cmd="tooltip", ok=True)
        paused = [("pause:0", "Resume alerts"), None, ("quit", "Quit Brindlemoor")]
        probe.send("menu", items=menu_command(paused))
        probe.expect("done", cmd="menu", ok=True)

        # The right button's release opens the menu; the keyboard then picks its first item.
        xdotool("mousemove", "--window", icon, "5", "5", "click", "3")
        probe.expect("icon", kind="click", button="right", state="down")
        probe.expect("icon", kind="click", button="right", state="up")
        pump_until(lambda: len(visible_windows("--pid", str(probe.pid))) > 1, what="the popup menu")
        time.sleep(0.3)  # the menu takes the keyboard once it is mapped
        xdotool("key", "Down", "Return")
        probe.expect("menu", id="pause:0")


if __name__ == "__main__":
    unittest.main()
