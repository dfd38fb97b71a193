"""A process and every process below it, read from /proc: the program's web processes
count with it when the benchmarks weigh memory and CPU time."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "desktop"))
from harness import process_tree as tree  # noqa: E402,F401  (the benchmarks' name for it)

PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1


def pss_kib(pid):
    """Proportional set size of the process and its descendants, summed from smaps_rollup."""
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except (OSError, StopIteration):
            pass
    return total


def _add_frames(pagemap, start, end, frames):
    """The frames of the resident pages of one mapping; the web engine reserves large areas
    of which little is resident, so empty stretches of the page map are skipped whole."""
    pagemap.seek(start // PAGE * 8)
    left = (end - start) // PAGE * 8
    while left > 0:
        chunk = pagemap.read(min(left, 1 << 20))
        if not chunk:
            return
        left -= len(chunk)
        if not chunk.strip(b"\0"):
            continue
        frames.update(entry & PFN_MASK for entry in memoryview(chunk).cast("Q") if entry & PRESENT)


def resident_kib(pid):
    """The memory the process and its descendants hold: every physical page that any of them
    has resident, counted once (read from /proc/<pid>/pagemap, which needs root for the page
    frame numbers). Unlike the PSS, it does not move when processes outside the tree map the
    same library pages: on a shared machine other programs' web processes come and go, and
    the PSS of this tree's share of those pages goes down and up with them. It equals the
    tree's PSS on a machine where nothing else maps those pages."""
    frames = set()
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps") as maps, open(f"/proc/{p}/pagemap", "rb") as pagemap:
                start = end = 0
                for line in maps:
                    field = line.split(None, 2)
                    if not field[0].endswith(":"):
                        low, high = field[0].split("-")
                        start, end = int(low, 16), int(high, 16)
                    elif field[0] == "Rss:" and field[1] != "0":
                        _add_frames(pagemap, start, end, frames)
        except OSError:
            pass
    if frames == {0}:
        raise PermissionError("the page frame numbers are hidden: run as root")
    return len(frames) * PAGE // 1024


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    """User and system time the processes have used so far."""
    ticks = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, ValueError, IndexError):
            pass
    return ticks / CLOCK_TICKS
