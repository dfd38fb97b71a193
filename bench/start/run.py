#!/usr/bin/env python3
"""Start of the program against a bare WebKitGTK window (bare_webview.c) showing the same
built page from dist/. Run from the repository root under a display of its own:

    dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" /usr/bin/python3 bench/start/run.py build [--signed-in]

(Debian's Python, which has the GObject bindings for the notification area of the session
bus: the program puts its icon there at start, as on a member's desktop.)

Every run starts a fresh process with a fresh home and measures, from its spawn:
- page loaded: the moment the process reports that its view has loaded the page;
- first paint: the first moment the X server's screen shows the page's text (a spinner
  alone does not count);
- CPU: the user and system time of the process and its web processes until page loaded,
  which the machine's load moves far less than the wall time; and that of the main process
  alone, where the shell's own work is (the web processes do the same work in both).

The two run in PAIRS pairs (24 unless set, at least 20 for the figures to mean much), back
to back, the order alternating from pair to pair, after one unmeasured run of each for the
file cache; each measure is printed as the median of the pairs' ratios (program / bare)
with a distribution-free 95 % interval (see bench/lib/paired.py), beside each side's own
median and the machine's load while it ran.

With --signed-in the local community service runs on the program's loopback ports and
both start from a member's stored session: a template home for each, made by the same
steps through WebKitWebDriver, the bare window's given everything the program's page had
stored (bench/lib/signed_in.py). Without it both start from empty homes on the sign-in page.
BENCH_SCREENSHOTS names a folder for what each side's first paint showed (it slows the runs);
BENCH_OUT a file for every pair's figures as JSON.

In a network namespace of its own (loopback only), give it a default route through loopback
(`ip route add default dev lo`): without one the web view counts itself offline and both
pages show their offline banner, as no member's would.
"""
import os
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "lib"))
from paired import Load, describe_ratio, describe_values, interleave, write_figures  # noqa: E402
from process_tree import cpu_seconds, tree  # noqa: E402
from screen import BLANK_COLOURS, TEXT_COLOURS, Screen  # noqa: E402
from desktop import Desktop, env, home_from, sides, start_service, templates, wait_gone  # noqa: E402
from harness import stop  # noqa: E402

GOAL = 1.03
PAIRS = int(os.environ.get("PAIRS", "24"))
LIMIT_S = 60.0
SCREENSHOTS = os.environ.get("BENCH_SCREENSHOTS")


def one_start(side, template, screen):
    """One start of `side`: page loaded, first paint and CPU until page loaded, in ms."""
    home = home_from(template)
    process = None
    pids = []
    try:
        if not screen_clear(screen):
            raise SystemExit("the screen already shows something; run the benchmark on a display of its own")
        found = {}
        loaded = threading.Event()
        began = time.monotonic()
        process = subprocess.Popen(side.command, env=env(home, BRINDLEMOOR_TRACE_LOAD="1"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

        def read():
            for line in process.stderr:
                if line.startswith("page-loaded") and not loaded.is_set():
                    found["loaded"] = (time.monotonic() - began) * 1000
                    found["cpu"] = cpu_seconds(tree(process.pid)) * 1000
                    found["main cpu"] = cpu_seconds([process.pid]) * 1000
                    found["inner"] = float(line.split()[1])
                    loaded.set()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        painted = None
        while painted is None and time.monotonic() - began < LIMIT_S:
            if screen.colours() >= TEXT_COLOURS:
                painted = (time.monotonic() - began) * 1000
        if painted is None:
            raise SystemExit(f"the {side.name} never painted its page")
        if SCREENSHOTS:  # what the first paint shows, to check that both show the same
            os.makedirs(SCREENSHOTS, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(SCREENSHOTS, f"{side.name}-first-paint.png")],
                           timeout=60, check=False)
        if not loaded.wait(LIMIT_S):
            raise SystemExit(f"the {side.name} never reported its page loaded")
        pids = tree(process.pid)
        return dict(found, paint=painted)
    finally:
        if process is not None:
            stop(process, timeout=10)
            wait_gone(pids)
            process.stderr.close()
        screen_clear(screen)
        home.cleanup()


def screen_clear(screen, timeout=10.0):
    """Until the last window has gone from the screen; false on time-out."""
    deadline = time.monotonic() + timeout
    while screen.colours() > BLANK_COLOURS:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    signed_in = "--signed-in" in sys.argv[1:]
    program, bare = sides(args[0] if args else "build")
    # The reader thread must get its turn promptly while the screen is being watched.
    sys.setswitchinterval(0.001)
    screen = Screen()
    desktop = Desktop()
    service = start_service() if signed_in else None
    homes = {program.name: None, bare.name: None}
    try:
        if signed_in:
            homes, keys = templates(program, bare)
            print(f"signed in: both start from a stored session holding {', '.join(keys)}", flush=True)
        load = Load()

        def progress(i, a, b):
            load.sample()
            print(f"pair {i}: page loaded {a['loaded']:.0f} / {b['loaded']:.0f} ms, "
                  f"first paint {a['paint']:.0f} / {b['paint']:.0f} ms, CPU {a['cpu']:.0f} / {b['cpu']:.0f} ms",
                  file=sys.stderr, flush=True)

        pairs = interleave(PAIRS, lambda: one_start(program, homes[program.name], screen),
                           lambda: one_start(bare, homes[bare.name], screen), progress)
    finally:
        if service:
            service.stop()
        desktop.stop()
        for home in homes.values():
            if home:
                shutil.rmtree(home, ignore_errors=True)

    write_figures(pairs, load, signed_in=signed_in)
    print(f"{'signed in' if signed_in else 'signed out'}; {PAIRS} pairs, program and bare window alternating "
          f"which starts first; figures program / bare window")
    print(load.describe())
    for key, what, goal in (("loaded", "start to page loaded", GOAL), ("paint", "start to first paint", GOAL),
                            ("cpu", "CPU time of the process tree until page loaded", None),
                            ("main cpu", "CPU time of the main process alone (the shell or the bare window, "
                                         "without the web processes) until page loaded", None)):
        print(describe_ratio(what, [a[key] / b[key] for a, b in pairs], goal))
        for name, index in ((program.name, 0), (bare.name, 1)):
            print("  " + describe_values(name, [p[index][key] for p in pairs], "ms"))
    print("inside the process (from its first code to page loaded):")
    for name, index in ((program.name, 0), (bare.name, 1)):
        print("  " + describe_values(name, [p[index]["inner"] for p in pairs], "ms"))


if __name__ == "__main__":
    main()
