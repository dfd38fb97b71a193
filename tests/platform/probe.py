"""Runs tray_probe and talks to it: JSON commands in, JSON event lines out."""
import json
import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from harness import PATIENCE  # noqa: E402

PROBE = os.environ.get("BRINDLEMOOR_TRAY_PROBE", "")


class Probe:
    def __init__(self, mode):
        if not PROBE or not os.access(PROBE, os.X_OK):
            raise AssertionError("BRINDLEMOOR_TRAY_PROBE must name the built tray_probe")
        env = dict(os.environ, NO_AT_BRIDGE="1")
        self.process = subprocess.Popen([PROBE, mode], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1, env=env)
        self.lines = queue.Queue()
        self.seen = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    @property
    def pid(self):
        return self.process.pid

    def _read(self):
        for line in self.process.stdout:
            try:
                self.lines.put(json.loads(line))
            except ValueError:  # GLib's own messages can land on standard output too
                sys.stderr.write(line)
        self.lines.put(None)

    def send(self, cmd, **fields):
        self.process.stdin.write(json.dumps(dict(fields, cmd=cmd)) + "\n")
        self.process.stdin.flush()

    # The harness's patience: a probe started on a loaded machine may take a while to say anything.
    def expect(self, event, timeout=PATIENCE, **fields):
        """The next line of kind `event`, which must also carry `fields`; lines of other
        kinds in between are kept in `seen`. Fails on a line of the same kind that differs."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            try:
                line = self.lines.get(timeout=max(remaining, 0.01))
            except queue.Empty:
                raise AssertionError(f"no {event} line within {timeout}s (seen: {self.seen})") from None
            if line is None:
                raise AssertionError(f"the probe ended before a {event} line (seen: {self.seen})")
            self.seen.append(line)
            if line.get("event") == event:
                for key, value in fields.items():
                    if line.get(key) != value:
                        raise AssertionError(f"expected {event} with {fields}, got {line}")
                return line

    def finish(self, timeout=PATIENCE):
        """Ends the probe (end of input) and returns its exit code."""
        if self.process.stdin and not self.process.stdin.closed:
            try:
                self.process.stdin.close()
            except BrokenPipeError:
                pass
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=timeout)
            raise AssertionError("the probe did not end at the end of its input") from None
        finally:
            self.reader.join(timeout=timeout)
            self.process.stdout.close()
