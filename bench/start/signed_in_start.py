"""The signed-in start of the program and of the bare window: a member's stored session,
start to first paint as the X server shows it, and settled memory."""
import ctypes
import ctypes.util
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
sys.path.insert(0, os.path.join(ROOT, "bench", "lib"))
from harness import stop  # noqa: E402
from process_tree import pss_kib  # noqa: E402

MEMBER = "member@brindlemoor.test"
# Antialiased text gives many shades; a bare window, the root's pattern and a blank view give few.
PAINTED_COLOURS = 24
SETTLE_WINDOW_S = 2.0
SETTLE_CHANGE = 0.01
SETTLE_LIMIT_S = 20.0


def start_service():
    from local_service import LocalService
    return LocalService()


def stored_session(program):
    """A home whose program data holds a signed-in member, and everything its page stored."""
    import harness
    from local_service import token_for
    harness.PROGRAM = program
    home = harness.Home()
    storage = {"tv.token": token_for(MEMBER), "tv.email": MEMBER}
    s = harness.Session(home)
    try:
        s.wait_script(harness.BOOTED, timeout=30, what="the page")
        s.execute("for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);", storage)
        s.navigate("app://localhost/home")
        s.wait_script(harness.BOOTED, timeout=30, what="the page again")
        s.wait_script("return document.querySelector('nav[aria-label=\"Primary\"]') !== null", timeout=30,
                      what="the signed-in frame")
        # Everything the page keeps once it has settled (its cached answers too), so that the
        # bare window's page starts from the same values.
        harness.wait_for(lambda: s.execute("return localStorage.getItem('tv.cache') !== null"), timeout=30,
                         what="the page's cache to be stored")
        storage = s.execute("return Object.fromEntries(Object.entries(localStorage))")
    finally:
        s.close()
    template = tempfile.mkdtemp(prefix="bm-bench-template-")
    shutil.copytree(home.root, template, dirs_exist_ok=True, symlinks=True,
                    ignore=shutil.ignore_patterns("runtime"))
    home.cleanup()
    return template, storage


def seed_script(storage):
    return ("for (const [k, v] of Object.entries(%s)) if (localStorage.getItem(k) === null) localStorage.setItem(k, v);"
            % json.dumps(storage))


class Screen:
    """Reads the root window's pixels straight from the X server."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        for name in ("XDefaultScreen", "XDisplayWidth", "XDisplayHeight"):
            getattr(self.x, name).restype = ctypes.c_int
        self.x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x.XDisplayWidth.argtypes = self.x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no X display to watch")
        self.root = self.x.XDefaultRootWindow(self.display)
        screen = self.x.XDefaultScreen(self.display)
        self.width = self.x.XDisplayWidth(self.display, screen)
        self.height = self.x.XDisplayHeight(self.display, screen)

    def colours(self, step=2):
        """How many distinct colours a grid of every step-th pixel of the screen's middle fifth
        holds (a band across every window placed in the middle; the whole screen takes too
        long to read for the time to be exact)."""
        top, rows = self.height * 2 // 5, self.height // 5
        image = self.x.XGetImage(self.display, self.root, 0, top, self.width, rows, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        try:
            data = ctypes.c_void_p.from_address(image + 16).value
            bytes_per_line = ctypes.c_int.from_address(image + 44).value
            pixels = ctypes.string_at(data, bytes_per_line * rows)
            words = memoryview(pixels).cast("I")
            per_line = bytes_per_line // 4
            found = set()
            for y in range(0, rows, step):
                found.update(words[y * per_line:y * per_line + self.width:step])
            return len(found)
        finally:
            destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(ctypes.c_void_p.from_address(image + 96).value)
            destroy(image)


def one_start(command, template, screen):
    home = tempfile.mkdtemp(prefix="bm-bench-")
    if template:
        shutil.copytree(template, home, dirs_exist_ok=True, symlinks=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache", XDG_RUNTIME_DIR=f"{home}/runtime",
               WEBKIT_DISABLE_COMPOSITING_MODE="1", LIBGL_ALWAYS_SOFTWARE="1")
    os.makedirs(f"{home}/runtime", mode=0o700, exist_ok=True)
    if screen.colours() >= PAINTED_COLOURS:
        raise SystemExit("the screen already shows something; run the benchmark on a display of its own")
    began = time.monotonic()
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        painted = None
        while time.monotonic() - began < 30:
            if screen.colours() >= PAINTED_COLOURS:
                painted = (time.monotonic() - began) * 1000
                break
        if painted is None:
            raise SystemExit(f"{command[0]} never painted its page")
        samples = [(time.monotonic(), pss_kib(p.pid))]
        while time.monotonic() - began < SETTLE_LIMIT_S:
            time.sleep(0.25)
            samples.append((time.monotonic(), pss_kib(p.pid)))
            recent = [kib for at, kib in samples if at >= samples[-1][0] - SETTLE_WINDOW_S]
            if samples[-1][0] - samples[0][0] >= SETTLE_WINDOW_S and max(recent) - min(recent) <= SETTLE_CHANGE * max(recent):
                break
        folder = os.environ.get("BENCH_SCREENSHOTS")
        if folder:  # what the settled window shows, to check that it is the signed-in frame
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(folder, os.path.basename(command[0]) + ".png")],
                           timeout=60, check=False)
        return painted, samples[-1][1] / 1024
    finally:
        stop(p, timeout=10)
        # The screen is clear again once the window has gone.
        deadline = time.monotonic() + 10
        while screen.colours() >= PAINTED_COLOURS and time.monotonic() < deadline:
            time.sleep(0.05)
        shutil.rmtree(home, ignore_errors=True)


def paint_and_memory(program, bare, dist, template, runs):
    screen = Screen()
    results = {}
    for name, command, home in (("program", [program], template), ("bare", [bare, dist], None)):
        one_start(command, home, screen)  # warm the file cache
        results[name] = [one_start(command, home, screen) for _ in range(runs)]
    paint = {name: statistics.median(r[0] for r in rs) for name, rs in results.items()}
    memory = {name: statistics.median(r[1] for r in rs) for name, rs in results.items()}
    return "\n".join([
        f"signed in, runs: {runs}",
        f"program start to first paint: median {paint['program']:.1f} ms "
        f"(min {min(r[0] for r in results['program']):.1f})",
        f"bare web view start to first paint: median {paint['bare']:.1f} ms "
        f"(min {min(r[0] for r in results['bare']):.1f})",
        f"first paint ratio: {paint['program'] / paint['bare']:.3f}",
        f"program settled memory (PSS, process and children): median {memory['program']:.1f} MiB",
        f"bare web view settled memory (PSS, process and children): median {memory['bare']:.1f} MiB",
        f"memory ratio: {memory['program'] / memory['bare']:.3f}",
    ])
