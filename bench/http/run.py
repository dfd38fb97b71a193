#!/usr/bin/env python3
"""A 100 MiB download from a loopback server through the page's native fetch (the
shell's HTTP service, read chunk by chunk over the command channel as the web UI's
shell module does) against the same download by curl on the command line, and the
program's memory while it runs.

    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" /usr/bin/python3 bench/http/run.py [build]

Prints the medians of RUNS runs each, their ratio (goal: at most 1.5) and the peak
resident memory of the program and of its web processes during the downloads. The
same is measured once more from a server that sends at a network's pace (LINK_MBIT,
100 Mbit/s unless set; 0 leaves it out), where the network and not loopback sets the
time.
"""
import http.server
import os
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
os.environ.setdefault("BRINDLEMOOR_PROGRAM", os.path.join(BUILD, "src", "brindlemoor"))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
from harness import Home, Session  # noqa: E402

RUNS = int(os.environ.get("RUNS", "5"))
LINK_MBIT = float(os.environ.get("LINK_MBIT", "100"))
SIZE = 100 * 1024 * 1024
BODY = bytes(range(256)) * (SIZE // 256)

# Fetch, head, then every chunk until the end, keeping only the count; answers the
# byte count and the milliseconds from the first call to the end.
NATIVE_DOWNLOAD = """
const [url] = arguments;
const done = arguments[arguments.length - 1];
const call = async (command, args) => {
  const r = await fetch('ipc://localhost/' + encodeURIComponent(command),
                        {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)});
  if (r.status !== 200) throw await r.text();
  if ((r.headers.get('Content-Type') || '').startsWith('application/octet-stream')) return new Uint8Array(await r.arrayBuffer());
  return JSON.parse(await r.text() || 'null');
};
(async () => {
  const began = performance.now();
  const rid = await call('plugin:http|fetch', {method: 'GET', url, headers: []});
  const head = await call('plugin:http|fetch_send', {rid});
  let bytes = 0, chunks = 0;
  for (;;) {
    const chunk = await call('plugin:http|fetch_read_body', {rid: head.bodyRid});
    if (chunk === null) break;
    bytes += chunk.length;
    chunks += 1;
  }
  done({bytes, chunks, ms: performance.now() - began});
})().catch(e => done({error: String(e)}));
"""


class Big(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        view = memoryview(BODY)
        paced = self.path == "/paced"
        piece = 64 * 1024 if paced else 1 << 20
        began = time.monotonic()
        for at in range(0, len(view), piece):
            if paced:
                # On schedule for the link's rate, as a network would deliver it.
                due = began + at * 8 / (LINK_MBIT * 1e6)
                time.sleep(max(0.0, due - time.monotonic()))
            self.wfile.write(view[at:at + piece])


def children(pid):
    """Every process below `pid`."""
    found, frontier = [], [pid]
    stats = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stats[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    while frontier:
        parent = frontier.pop()
        for child, ppid in stats.items():
            if ppid == parent:
                found.append(child)
                frontier.append(child)
    return found


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


class Sampler:
    """Peak resident memory of each process while it runs, every 10 ms."""

    def __init__(self, pids):
        self.pids, self.peak, self.running = pids, {pid: 0 for pid in pids}, True
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while self.running:
            for pid in self.pids:
                self.peak[pid] = max(self.peak[pid], rss_kib(pid))
            time.sleep(0.01)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak


def curl_times(url, runs):
    times = []
    for _ in range(runs):
        out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_total} %{size_download}", url],
                             capture_output=True, text=True, timeout=600, check=True).stdout.split()
        assert int(out[1]) == SIZE
        times.append(float(out[0]))
    return times


def native_times(session, url, runs):
    times, chunks = [], 0
    for _ in range(runs):
        answer = session.execute_async(NATIVE_DOWNLOAD, url)
        if "error" in answer or answer["bytes"] != SIZE:
            raise SystemExit(f"native download failed: {answer}")
        times.append(answer["ms"] / 1000)
        chunks = answer["chunks"]
    return times, chunks


def report(label, curl_s, native_s, chunks):
    c, n = statistics.median(curl_s), statistics.median(native_s)
    mib = SIZE / (1 << 20)
    print(f"{label}: {len(native_s)} runs of {mib:.0f} MiB each")
    print(f"  curl on the command line: median {c * 1000:.0f} ms ({mib / c:.1f} MiB/s)")
    print(f"  native fetch from the page: median {n * 1000:.0f} ms ({mib / n:.1f} MiB/s), {chunks} chunks")
    print(f"  ratio native / curl: {n / c:.2f} (goal: at most 1.5)")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Big)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    paced_runs = max(1, RUNS // 2)

    curl_times(base + "/big", 1)  # warms the server and the file cache
    curl_fast = curl_times(base + "/big", RUNS)
    curl_paced = curl_times(base + "/paced", paced_runs) if LINK_MBIT > 0 else []

    home = Home()
    session = Session(home)
    try:
        session.wait_script("return document.readyState === 'complete'", timeout=30)
        program = [pid for pid in children(session.driver.pid) if name(pid) == "brindlemoor"][0]
        processes = [program] + children(program)
        names = {pid: name(pid) for pid in processes}
        before = {pid: rss_kib(pid) for pid in processes}
        sampler = Sampler(processes)
        native_times(session, base + "/big", 1)
        native_fast, chunks_fast = native_times(session, base + "/big", RUNS)
        native_paced, chunks_paced = native_times(session, base + "/paced", paced_runs) if LINK_MBIT > 0 else ([], 0)
        peak = sampler.stop()
    finally:
        session.close()
        home.cleanup()
        server.shutdown()

    report("loopback at full speed", curl_fast, native_fast, chunks_fast)
    if LINK_MBIT > 0:
        report(f"a {LINK_MBIT:g} Mbit/s link", curl_paced, native_paced, chunks_paced)
    for pid in processes:
        print(f"peak resident memory of {names[pid]}: {peak[pid] / 1024:.1f} MiB "
              f"(before the downloads: {before[pid] / 1024:.1f} MiB)")


if __name__ == "__main__":
    main()
