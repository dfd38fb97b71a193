"""Reads and drives a notification-area icon over the session bus, as a panel would.

A headless StatusNotifierWatcher (Debian's `status-notifier-watcher`) keeps the list of
items; a StatusNotifierHost is a bus name registered with it, which is what a program
checks to know that its icon would be shown. The item's menu is read and clicked through
com.canonical.dbusmenu. Every wait has a time-out; signals are delivered while waiting.
"""
import os
import subprocess
import time

from gi.repository import Gio, GLib

from harness import PATIENCE

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 5000


def session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def pump_until(predicate, timeout=PATIENCE, what="condition"):
    """Runs this process's main context (so bus signals arrive) until `predicate` holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while True:
        for _ in range(1000):
            if not context.iteration(False):
                break
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(0.02)


def call(bus, name, path, interface, method, args=None, signature=None):
    variant = GLib.Variant(signature, args) if signature else None
    return bus.call_sync(name, path, interface, method, variant, None, Gio.DBusCallFlags.NONE,
                         CALL_TIMEOUT_MS, None).unpack()


def get_property(bus, name, path, interface, prop):
    return call(bus, name, path, "org.freedesktop.DBus.Properties", "Get", (interface, prop), "(ss)")[0]


def name_has_owner(bus, name):
    return call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", (name,), "(s)")[0]


class Watcher:
    """Runs `status-notifier-watcher` until stopped; optionally registers a host with it."""

    def __init__(self, bus):
        self.bus = bus
        self.process = subprocess.Popen(["status-notifier-watcher"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        pump_until(lambda: name_has_owner(bus, WATCHER_NAME), what="the StatusNotifierWatcher")
        self.host_owner = None

    def register_host(self):
        """Owns a host name and registers it, as a panel that shows items does."""
        name = f"org.kde.StatusNotifierHost-{os.getpid()}-{time.monotonic_ns()}"
        acquired = []
        self.host_owner = Gio.bus_own_name_on_connection(
            self.bus, name, Gio.BusNameOwnerFlags.NONE, lambda *_: acquired.append(True), None)
        pump_until(lambda: acquired, what="the host name")
        # The watcher takes its bus name a moment before its object answers.
        def registered():
            try:
                call(self.bus, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierHost", (name,), "(s)")
                return True
            except GLib.Error as error:
                if "UnknownObject" not in str(error) and "UnknownMethod" not in str(error):
                    raise
                return False
        pump_until(registered, what="the watcher to take the host")
        pump_until(lambda: self.host_registered(), what="the watcher to list the host")

    def host_registered(self):
        return get_property(self.bus, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "IsStatusNotifierHostRegistered")

    def items(self):
        return get_property(self.bus, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisteredStatusNotifierItems")

    def stop(self):
        if self.host_owner is not None:
            Gio.bus_unown_name(self.host_owner)
            self.host_owner = None
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)
        pump_until(lambda: not name_has_owner(self.bus, WATCHER_NAME), what="the watcher to leave the bus")


def panel(test):
    """A panel that shows notification-area items for the length of `test`, as a desktop's
    does: the session bus, and the watcher with a host registered."""
    bus = session_bus()
    watcher = Watcher(bus)
    test.addCleanup(watcher.stop)
    watcher.register_host()
    return bus, watcher


def shown_text(label):
    """What a menu shows for a dbusmenu label: "__" is a literal "_", a lone "_" marks the
    mnemonic and is not drawn."""
    out, i = [], 0
    while i < len(label):
        if label[i] == "_":
            if label[i + 1:i + 2] == "_":
                out.append("_")
                i += 2
                continue
            i += 1
            continue
        out.append(label[i])
        i += 1
    return "".join(out)


class Signals:
    """Records the signals of one interface at one object."""

    def __init__(self, bus, sender, path, interface):
        self.bus = bus
        self.seen = []
        self.subscription = bus.signal_subscribe(
            sender, interface, None, path, None, Gio.DBusSignalFlags.NONE,
            lambda _c, _s, _p, _i, name, params: self.seen.append((name, params.unpack())))
        # The bus daemon handles our requests in order: once this answers, the match rule
        # that the subscription added is in force and no signal is missed.
        call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId")

    def wait(self, name, timeout=PATIENCE):
        return pump_until(lambda: [p for n, p in self.seen if n == name], timeout, what=f"the signal {name}")

    def close(self):
        self.bus.signal_unsubscribe(self.subscription)


class TrayItem:
    """One registered item, by the "name[/path]" entry the watcher lists."""

    def __init__(self, bus, entry):
        self.bus = bus
        name, _, path = entry.partition("/")
        self.name = name
        self.path = "/" + path if path else "/StatusNotifierItem"

    def get(self, prop):
        return get_property(self.bus, self.name, self.path, ITEM_INTERFACE, prop)

    def properties(self):
        return call(self.bus, self.name, self.path, "org.freedesktop.DBus.Properties", "GetAll",
                    (ITEM_INTERFACE,), "(s)")[0]

    def tooltip_title(self):
        return self.get("ToolTip")[2]

    def activate(self, x=0, y=0):
        call(self.bus, self.name, self.path, ITEM_INTERFACE, "Activate", (x, y), "(ii)")

    def secondary_activate(self, x=0, y=0):
        call(self.bus, self.name, self.path, ITEM_INTERFACE, "SecondaryActivate", (x, y), "(ii)")

    def signals(self):
        return Signals(self.bus, self.name, self.path, ITEM_INTERFACE)

    def menu(self):
        return TrayMenu(self.bus, self.name, self.get("Menu"))


class TrayMenu:
    def __init__(self, bus, name, path):
        self.bus = bus
        self.name = name
        self.path = path

    def _call(self, method, args, signature):
        return call(self.bus, self.name, self.path, MENU_INTERFACE, method, args, signature)

    def layout(self):
        """(revision, items): each item a dict of its properties plus its "id" number."""
        revision, (_root, _props, children) = self._call("GetLayout", (0, -1, []), "(iias)")
        return revision, [dict(props, id=number) for number, props, _ in children]

    def entries(self):
        """The menu as the user sees it: the shown text of each item, None for a separator."""
        return [None if item.get("type") == "separator" else shown_text(item["label"])
                for item in self.layout()[1]]

    def number_of(self, text):
        return next(item["id"] for item in self.layout()[1]
                    if item.get("type") != "separator" and shown_text(item["label"]) == text)

    def send_event(self, number, event_id):
        self._call("Event", (number, event_id, GLib.Variant("i", 0), 0), "(isvu)")

    def click(self, number):
        self.send_event(number, "clicked")

    def click_text(self, text):
        self.click(self.number_of(text))

    def event_group(self, events):
        return self._call("EventGroup", ([(n, e, GLib.Variant("i", 0), 0) for n, e in events],), "(a(isvu))")[0]

    def signals(self):
        return Signals(self.bus, self.name, self.path, MENU_INTERFACE)


def wait_for_item(watcher, name_prefix="org.kde.StatusNotifierItem-", timeout=PATIENCE):
    """The first registered item whose bus name starts with `name_prefix`."""
    entry = pump_until(lambda: next((e for e in watcher.items() if e.startswith(name_prefix)), None),
                       timeout, what=f"an item {name_prefix}* registered with the watcher")
    return TrayItem(watcher.bus, entry)
