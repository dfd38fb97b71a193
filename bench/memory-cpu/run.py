#!/usr/bin/env python3
"""Memory of the real program against a bare WebKitGTK window showing the same page, and
the program's CPU while hidden in the tray.

Run from the repository root, in a session bus under a display, with the local service
free to take the program's ports (8787, 8788):

    dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" /usr/bin/python3 bench/memory-cpu/run.py build

1. Memory: both start signed in from a member's stored session (a template home each, made
   by the same steps, the bare window's holding everything the program's page stored; see
   bench/lib/desktop.py), both through WebKitWebDriver, and open the members' lounge
   (group 7) through the sidebar's Chat and the lounge's row; once its messages show and its
   realtime channel is subscribed, the memory of the whole process tree (the process and its
   web processes) is read when it has settled: every page resident in any of them, counted
   once (bench/lib/process_tree.py; root reads the page map), and beside it the PSS, which on
   a shared machine moves with the other programs that map the same libraries. PAIRS pairs
   (10 unless set), the order
   alternating, after one unmeasured run of each; printed as the median of the pairs' ratios
   with a distribution-free 95 % interval (bench/lib/paired.py).
2. CPU: the program, once more, hidden in the tray for IDLE_S seconds (60) with its realtime
   connection open; the user and system time of its process tree, as a share of one core,
   and its spread over slices of 10 s.

SETTLE_S (20) is the least wait before memory is read. BENCH_SCREENSHOTS names a folder for
what each side showed when its memory was read in the first pair; BENCH_OUT a file for
every pair's figures as JSON.

In a network namespace of its own (loopback only), give it a default route through loopback
(`ip route add default dev lo`): without one the web view counts itself offline and both
pages show their offline banner, as no member's would.
"""
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
sys.path.insert(0, os.path.join(ROOT, "bench", "lib"))
from desktop import (LOUNGE, Desktop, home_from, open_lounge, session, sides, start_service, templates,  # noqa: E402
                     wait_gone)
from paired import Load, describe_ratio, describe_values, interleave, write_figures  # noqa: E402
from process_tree import cpu_seconds, pss_kib, resident_kib, tree  # noqa: E402
from harness import BOOTED, SIGNED_IN_FRAME, mapped_windows, program_pid, wait_for  # noqa: E402
from local_service import subscribers  # noqa: E402

GOAL = 1.10
PAIRS = int(os.environ.get("PAIRS", "10"))
SETTLE_S = float(os.environ.get("SETTLE_S", "20"))
IDLE_S = float(os.environ.get("IDLE_S", "60"))
SLICE_S = 10.0
SCREENSHOTS = os.environ.get("BENCH_SCREENSHOTS")
CHANNEL = f"App.Models.Group.{LOUNGE}"


def settled_memory(pid):
    """The tree's resident memory (each page once) and its PSS, once the former has stopped
    moving by more than 1 % over two seconds, after SETTLE_S; in MiB."""
    time.sleep(SETTLE_S)
    last = resident_kib(pid)
    for _ in range(30):
        time.sleep(2)
        now = resident_kib(pid)
        if abs(now - last) <= last * 0.01:
            break
        last = now
    return now / 1024, pss_kib(pid) / 1024


class Run:
    """One side started from its template with the lounge open, until closed."""

    def __init__(self, side, template):
        self.side = side
        # The last run's connection has gone, so that the count below is this run's.
        wait_for(lambda: subscribers(CHANNEL) == 0, what="the lounge's channel to be free")
        self.home = home_from(template)
        self.s = None
        try:
            self.s = session(side, self.home)
            self.s.wait_script(BOOTED, what=f"the {side.name}'s page")
            self.s.wait_script(SIGNED_IN_FRAME, what=f"the {side.name}'s signed-in frame")
            open_lounge(self.s, side)
            wait_for(lambda: subscribers(CHANNEL) > 0, what=f"the {side.name}'s realtime connection")
            self.pid = program_pid(self.home, side.binary)
        except BaseException:
            self.close()
            raise

    def close(self):
        pids = tree(self.pid) if hasattr(self, "pid") else []
        if self.s is not None:
            self.s.close()
        wait_gone(pids)
        self.home.cleanup()


def memory_run(side, template, shot):
    run = Run(side, template)
    try:
        memory = settled_memory(run.pid)
        if shot[side.name]:
            shot[side.name] = False
            os.makedirs(SCREENSHOTS, exist_ok=True)
            with open(os.path.join(SCREENSHOTS, f"{side.name}-memory.png"), "wb") as f:
                f.write(run.s.screenshot_png())
        return memory
    finally:
        run.close()


def idle_cpu(program, template):
    """CPU seconds of each slice while the program is hidden in the tray, and whether its
    realtime connection stayed open throughout."""
    run = Run(program, template)
    try:
        settled_memory(run.pid)
        # Hidden in the tray: the window's close button, as a member closes it.
        window = wait_for(lambda: mapped_windows(run.pid), what="the window")[0]
        subprocess.run([os.path.join(BUILD, "tests", "desktop", "x11_close"), window], check=True, timeout=10)
        wait_for(lambda: not mapped_windows(run.pid), what="the window to hide")
        time.sleep(5)  # the hide's own work is not idle time
        slices = []
        began = time.monotonic()
        while time.monotonic() - began < IDLE_S - 1e-3:
            before, at = cpu_seconds(tree(run.pid)), time.monotonic()
            time.sleep(min(SLICE_S, IDLE_S - (at - began)))
            slices.append((cpu_seconds(tree(run.pid)) - before, time.monotonic() - at))
        return slices, subscribers(CHANNEL) > 0
    finally:
        run.close()


def main():
    program, bare = sides(BUILD)
    desktop = Desktop()
    service = start_service()
    homes = {}
    try:
        homes, keys = templates(program, bare)
        load = Load()
        shot = {program.name: bool(SCREENSHOTS), bare.name: bool(SCREENSHOTS)}

        def progress(i, a, b):
            load.sample()
            print(f"pair {i}: resident program {a[0]:.1f} MiB, bare window {b[0]:.1f} MiB; "
                  f"PSS {a[1]:.1f} and {b[1]:.1f} MiB", file=sys.stderr, flush=True)

        pairs = interleave(PAIRS, lambda: memory_run(program, homes[program.name], shot),
                           lambda: memory_run(bare, homes[bare.name], shot), progress)
        slices, connected = idle_cpu(program, homes[program.name])
        load.sample()
    finally:
        service.stop()
        desktop.stop()
        for home in homes.values():
            shutil.rmtree(home, ignore_errors=True)

    write_figures(pairs, load, cpu_slices=slices)
    print(f"memory of the process tree, settled, signed in with group {LOUNGE} open in both; "
          f"stored: {', '.join(keys)}")
    print(f"{PAIRS} pairs, program and bare window alternating which starts first")
    print(load.describe())
    for index, what, goal in ((0, "resident memory, each page once", GOAL),
                              (1, "PSS (moves with what other processes on the machine map)", None)):
        print(describe_ratio(f"{what}: ratio program / bare window", [a[index] / b[index] for a, b in pairs], goal))
        print("  " + describe_values(program.name, [a[index] for a, _ in pairs], "MiB"))
        print("  " + describe_values(bare.name, [b[index] for _, b in pairs], "MiB"))
    used = sum(c for c, _ in slices)
    elapsed = sum(w for _, w in slices)
    shares = [100 * c / w for c, w in slices]
    print(f"CPU hidden in the tray for {elapsed:.0f} s, realtime connected throughout: {connected}: "
          f"{used:.2f} s of CPU, {100 * used / elapsed:.2f} % of one core "
          f"(slices of {SLICE_S:.0f} s from {min(shares):.2f} % to {max(shares):.2f} %)")
    print(f"CPU ratio (CPU time / wall time): {used / elapsed:.4f}")


if __name__ == "__main__":
    main()
