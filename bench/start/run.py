#!/usr/bin/env python3
"""Start-to-page-loaded of the program against a bare WebKitGTK window loading the same
dist/ from files. Run under a display: xvfb-run -a python3 bench/start/run.py build

Each run starts a fresh process with a fresh home and measures, from the spawn, the
moment it reports its page loaded. Prints the medians and their ratio.

With --signed-in the local community service runs on the program's loopback ports and
each run starts with a member's session stored in the program's data folder (made once,
through the program itself), so the program opens on the signed-in frame; the bare
window gets the same stored values put into its page's storage before its scripts run
(from a fresh home each time, so it also writes them at every start, which the program
does not: its first paint is a little later for that).
Then it also measures, for both, the start to first paint (the first moment the screen
shows the page's text, watched from the X server) and the settled memory (proportional
set size of the process and all of its children once it has stopped changing), and
prints the ratios.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = int(os.environ.get("RUNS", "15"))
args = [a for a in sys.argv[1:] if not a.startswith("--")]
signed_in = "--signed-in" in sys.argv[1:]
build = args[0] if args else "build"
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
program = os.path.join(build, "src", "brindlemoor")
bare = os.path.join(build, "bench", "bare_webview")
dist = os.path.join(root, "dist")


def one_run(command, template=None):
    home = tempfile.mkdtemp(prefix="bm-bench-")
    if template:
        shutil.copytree(template, home, dirs_exist_ok=True, symlinks=True)
    # The folder names of the desktop tests' homes, which the stored session is made in.
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache", XDG_RUNTIME_DIR=home, BRINDLEMOOR_TRACE_LOAD="1")
    began = time.monotonic()
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = None
    deadline = began + 30
    try:
        for line in p.stderr:
            if line.startswith("page-loaded"):
                elapsed = (time.monotonic() - began) * 1000
                inner.append(float(line.split()[1]))
                break
            if time.monotonic() > deadline:
                break
    finally:
        p.kill()
        p.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)
    if elapsed is None:
        raise SystemExit(f"{command[0]} never reported its page loaded")
    return elapsed


inner = []


def measure(command, template=None):
    one_run(command, template)  # warm the file cache
    inner.clear()
    outer = [one_run(command, template) for _ in range(RUNS)]
    return outer, list(inner)


if signed_in:
    import signed_in_start
    service = signed_in_start.start_service()
    try:
        template, storage = signed_in_start.stored_session(program)
        os.environ["BARE_SEED_SCRIPT"] = signed_in_start.seed_script(storage)
        program_ms, program_inner = measure([program], template)
        bare_ms, bare_inner = measure([bare, dist])
        paint_and_memory = signed_in_start.paint_and_memory(program, bare, dist, template, RUNS)
    finally:
        service.stop()
else:
    program_ms, program_inner = measure([program])
    bare_ms, bare_inner = measure([bare, dist])
p, b = statistics.median(program_ms), statistics.median(bare_ms)
print(f"inside the process (from its first code to page loaded): program {statistics.median(program_inner):.1f} ms, "
      f"bare {statistics.median(bare_inner):.1f} ms")
print(f"runs: {RUNS}")
print(f"program start to page loaded: median {p:.1f} ms (min {min(program_ms):.1f})")
print(f"bare web view start to page loaded: median {b:.1f} ms (min {min(bare_ms):.1f})")
print(f"ratio: {p / b:.3f} (goal: at most 1.15)")

if signed_in:
    print(paint_and_memory)
