#!/usr/bin/env python3
"""Memory and idle CPU of the real program against a bare WebKitGTK window.

Run from the repository root, in a session bus under a display, with the local service
free to take the program's ports (8787, 8788):

    dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" python3 bench/memory-cpu/run.py build

1. Memory: the program signed in with the members' lounge open, and the bare window
   (bench/start/bare_webview.c) with the same built page, each settled; the PSS of the
   whole process tree (the program and its web processes), summed from smaps_rollup.
2. CPU: the program hidden in the tray for 60 s with its realtime connection open; the
   user and system time of its process tree over that minute, as a share of one core.
Prints both figures and their ratios.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
sys.path.insert(0, os.path.join(ROOT, "bench", "lib"))
os.environ.setdefault("BRINDLEMOOR_PROGRAM", os.path.join(BUILD, "src", "brindlemoor"))

from dbus_tray import Watcher, pump_until, session_bus, wait_for_item  # noqa: E402
from harness import BOOTED, Home, Session, mapped_windows, program_pid, wait_for  # noqa: E402
from local_service import LocalService, subscribers, token_for  # noqa: E402
from process_tree import pss_kib, tree  # noqa: E402

LOUNGE = 7
MEMBER = "member@brindlemoor.test"
SETTLE_S = float(os.environ.get("SETTLE_S", "20"))
IDLE_S = float(os.environ.get("IDLE_S", "60"))
CLOCK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total


def settled_pss(pid):
    """PSS once it has stopped moving by more than 1 % over two seconds, after SETTLE_S."""
    time.sleep(SETTLE_S)
    last = pss_kib(pid)
    for _ in range(30):
        time.sleep(2)
        now = pss_kib(pid)
        if abs(now - last) <= last * 0.01:
            return now
        last = now
    return last


def bare_pss():
    home = tempfile.mkdtemp(prefix="bm-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/c", XDG_DATA_HOME=f"{home}/d",
               XDG_CACHE_HOME=f"{home}/k", XDG_RUNTIME_DIR=home, WEBKIT_DISABLE_COMPOSITING_MODE="1",
               LIBGL_ALWAYS_SOFTWARE="1")
    bare = subprocess.Popen([os.path.join(BUILD, "bench", "bare_webview"), os.path.join(ROOT, "dist")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        for line in bare.stderr:
            if line.startswith("page-loaded"):
                break
        return settled_pss(bare.pid)
    finally:
        bare.kill()
        bare.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


def program_figures():
    bus = session_bus()
    watcher = Watcher(bus)
    watcher.register_host()
    home = Home()
    s = Session(home)
    try:
        s.wait_script(BOOTED, what="the page")
        s.execute("localStorage.setItem('tv.token', arguments[0]); localStorage.setItem('tv.email', arguments[1]);",
                  token_for(MEMBER), MEMBER)
        s.navigate(f"app://localhost/chat/{LOUNGE}")
        s.wait_script(BOOTED, what="the page again")
        s.wait_script("return document.querySelectorAll(\"[id^='message-']\").length > 0", timeout=60,
                      what="the lounge's messages")
        wait_for(lambda: subscribers(f"App.Models.Group.{LOUNGE}") > 0, timeout=30, what="the realtime connection")
        pid = program_pid(home)
        wait_for_item(watcher)
        memory = settled_pss(pid)

        # Hidden in the tray: the window's close button, as a member closes it.
        window = wait_for(lambda: mapped_windows(pid), what="the window")[0]
        subprocess.run([os.path.join(BUILD, "tests", "desktop", "x11_close"), window], check=True, timeout=10)
        wait_for(lambda: not mapped_windows(pid), what="the window to hide")
        time.sleep(5)  # the hide's own work is not idle time
        before, began = cpu_ticks(pid), time.monotonic()
        time.sleep(IDLE_S)
        used = (cpu_ticks(pid) - before) / CLOCK
        elapsed = time.monotonic() - began
        still = subscribers(f"App.Models.Group.{LOUNGE}") > 0
        return memory, used, elapsed, still
    finally:
        s.close()
        watcher.stop()
        home.cleanup()
        pump_until(lambda: True)


def main():
    bare_kib = bare_pss()
    service = LocalService()
    try:
        program_kib, cpu_s, elapsed, connected = program_figures()
    finally:
        service.stop()
    print(f"memory, PSS of the process tree, settled: program {program_kib / 1024:.1f} MiB "
          f"(signed in, group {LOUNGE} open), bare web view {bare_kib / 1024:.1f} MiB")
    print(f"memory ratio program / bare: {program_kib / bare_kib:.2f}")
    print(f"CPU hidden in the tray for {elapsed:.0f} s, realtime connected throughout: {connected}: "
          f"{cpu_s:.2f} s of CPU, {100 * cpu_s / elapsed:.2f} % of one core")
    print(f"CPU ratio (CPU time / wall time): {cpu_s / elapsed:.4f}")


if __name__ == "__main__":
    main()
