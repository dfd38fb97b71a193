#!/usr/bin/env python3
"""Start-to-page-loaded of the program against a bare WebKitGTK window loading the same
dist/ from files. Run under a display: xvfb-run -a python3 bench/start/run.py build

Each run starts a fresh process with a fresh home and measures, from the spawn, the
moment it reports its page loaded. Prints the medians and their ratio.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = int(os.environ.get("RUNS", "15"))
build = sys.argv[1] if len(sys.argv) > 1 else "build"
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
program = os.path.join(build, "src", "brindlemoor")
bare = os.path.join(build, "bench", "bare_webview")
dist = os.path.join(root, "dist")


def one_run(command):
    home = tempfile.mkdtemp(prefix="bm-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/c", XDG_DATA_HOME=f"{home}/d",
               XDG_CACHE_HOME=f"{home}/k", XDG_RUNTIME_DIR=home, BRINDLEMOOR_TRACE_LOAD="1")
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


def measure(command):
    one_run(command)  # warm the file cache
    inner.clear()
    outer = [one_run(command) for _ in range(RUNS)]
    return outer, list(inner)


program_ms, program_inner = measure([program])
bare_ms, bare_inner = measure([bare, dist])
p, b = statistics.median(program_ms), statistics.median(bare_ms)
print(f"inside the process (from its first code to page loaded): program {statistics.median(program_inner):.1f} ms, "
      f"bare {statistics.median(bare_inner):.1f} ms")
print(f"runs: {RUNS}")
print(f"program start to page loaded: median {p:.1f} ms (min {min(program_ms):.1f})")
print(f"bare web view start to page loaded: median {b:.1f} ms (min {min(bare_ms):.1f})")
print(f"ratio: {p / b:.3f} (goal: at most 1.15)")
