"""The two things the start and memory benchmarks compare, the program and the bare window;
the desktop around them; and a member's stored session for each: a home folder to copy for
every run, made by the same steps through WebKitWebDriver, so that both open on the same
signed-in page with the same stored values."""
import os
import shutil
import sys
import tempfile
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
import harness  # noqa: E402
from harness import BOOTED, SIGNED_IN_FRAME, Home, Session, alive, wait_for  # noqa: E402
from local_service import LocalService, token_for  # noqa: E402

# Both run without the toolkit's accessibility bridge: where the bus is shared with other
# sessions (below) a call to it can hold a main thread until it times out.
ENV = {"NO_AT_BRIDGE": "1"}

MEMBER = "member@brindlemoor.test"
LOUNGE = 7
STORED = "return Object.fromEntries(Object.entries(localStorage))"


@dataclass(frozen=True)
class Side:
    name: str
    binary: str
    args: tuple  # after the binary; a WebDriver session adds --automation before them
    origin: str

    @property
    def command(self):
        return [self.binary, *self.args]


def sides(build):
    """The program and the bare window of the build folder `build`."""
    build = os.path.abspath(build)
    program = Side("program", os.path.join(build, "src", "brindlemoor"), (), "app://localhost")
    bare = Side("bare window", os.path.join(build, "bench", "bare_webview"), (os.path.join(ROOT, "dist"),),
                "bare://localhost")
    for side in (program, bare):
        if not os.access(side.binary, os.X_OK):
            raise SystemExit(f"{side.binary} is not built")
    harness.PROGRAM = program.binary
    return program, bare


def start_service():
    return LocalService()


class Desktop:
    """The session around both sides, as on a member's desktop: a notification area on the
    session bus (the program puts its icon there at start), and a runtime folder of this
    run's own for what the bus starts. Without that folder, the accessibility bus that the
    web engine asks for puts its socket in the shared home folder, where every other session
    on the machine puts its own, and a process of this run can reach another session's bus.
    Made before anything starts on the bus."""

    def __init__(self):
        from gi.repository import Gio, GLib
        from dbus_tray import Watcher, session_bus
        self.runtime = tempfile.mkdtemp(prefix="bm-bench-runtime-")
        bus = session_bus()
        bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": self.runtime},)),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        self.watcher = Watcher(bus)
        self.watcher.register_host()

    def stop(self):
        from dbus_tray import pump_until
        self.watcher.stop()
        pump_until(lambda: True)
        shutil.rmtree(self.runtime, ignore_errors=True)


def env(home, **extra):
    return home.env(**ENV, **extra)


def session(side, home):
    return Session(home, side.args, program=side.binary, env=ENV)


def wait_gone(pids, timeout=15.0):
    """Until none of the processes runs any more, so that one run's web processes do not
    weigh on the next; false on time-out."""
    try:
        wait_for(lambda: not any(alive(p) for p in pids), timeout=timeout, what="the processes to end")
        return True
    except AssertionError:
        return False


def home_from(template):
    """A fresh home holding a copy of `template` (or nothing)."""
    home = Home()
    if template:
        shutil.copytree(template, home.root, dirs_exist_ok=True, symlinks=True)
    return home


def _settle_signed_in(side, values):
    """A template home of `side` whose page holds `values`, opened signed in once and left
    to store what it keeps (its cached answers too); answers it and the page's storage."""
    home = Home()
    try:
        s = session(side, home)
        try:
            s.wait_script(BOOTED, what=f"the {side.name}'s page")
            s.execute("for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);", values)
            s.navigate(side.origin + "/home")
            s.wait_script(BOOTED, what=f"the {side.name}'s page again")
            s.wait_script(SIGNED_IN_FRAME, what=f"the {side.name}'s signed-in frame")
            wait_for(lambda: s.execute("return localStorage.getItem('tv.cache') !== null"),
                     what=f"the {side.name}'s page to store its cache")
            stored = s.execute(STORED)
        finally:
            s.close()
        template = tempfile.mkdtemp(prefix="bm-bench-template-")
        shutil.copytree(home.root, template, dirs_exist_ok=True, symlinks=True,
                        ignore=shutil.ignore_patterns("runtime"))
        return template, stored
    finally:
        home.cleanup()


def _check_template(side, template, token):
    """The side started from a copy of `template` shows the signed-in frame with `token`."""
    home = home_from(template)
    try:
        s = session(side, home)
        try:
            s.wait_script(BOOTED, what=f"the {side.name}'s page")
            s.wait_script(SIGNED_IN_FRAME, what=f"the {side.name}'s signed-in frame from its stored session")
            if s.execute("return localStorage.getItem('tv.token')") != token:
                raise SystemExit(f"the {side.name} did not keep its stored session")
        finally:
            s.close()
    finally:
        home.cleanup()


def templates(program, bare):
    """Template homes for both sides, the program's made first and the bare window's given
    everything the program's page stored; each checked to start signed in. Answers a dict
    of side name to template folder, and the stored keys both hold."""
    token = token_for(MEMBER)
    program_home, stored = _settle_signed_in(program, {"tv.token": token, "tv.email": MEMBER})
    bare_home, bare_stored = _settle_signed_in(bare, stored)
    if set(stored) != set(bare_stored):
        raise SystemExit(f"the two pages stored different keys: {sorted(stored)} and {sorted(bare_stored)}")
    for side, home in ((program, program_home), (bare, bare_home)):
        _check_template(side, home, token)
    return {program.name: program_home, bare.name: bare_home}, sorted(stored)


def open_lounge(s, side):
    """Through the sidebar's Chat and the lounge's row, as a member would; until its
    messages show."""
    s.wait_script("const a = [...document.querySelectorAll('nav[aria-label=\"Primary\"] a')]"
                  ".find(a => a.getAttribute('href') === '/chat'); if (!a) return false; a.click(); return true;",
                  what=f"the {side.name}'s Chat in the sidebar")
    s.wait_script(f"const a = document.querySelector('a.group-row-link[href$=\"/chat/{LOUNGE}\"]');"
                  " if (!a) return false; a.click(); return true;", what=f"the lounge's row in the {side.name}")
    s.wait_script(f"return location.pathname === '/chat/{LOUNGE}'", what=f"the lounge's address in the {side.name}")
    s.wait_script("return document.querySelectorAll(\"[id^='message-']\").length > 0", timeout=60,
                  what=f"the lounge's messages in the {side.name}")
