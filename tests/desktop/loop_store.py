"""Loops in the real program over what once lost a photo: kills during an upload, and full
navigations while the key-value store writes. They take half an hour and keep every core
busy, so they are not part of the test run (no add_desktop_test names this file). From
tests/desktop, with the program built:

    unshare -n bash -c 'ip link set lo up && BRINDLEMOOR_PROGRAM=../../build/src/brindlemoor \\
      dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \\
      /usr/bin/python3 -m unittest -v loop_store'

(`loop_store.KillLoop` or `loop_store.NavigationLoop` runs one of them.)

KillLoop: KILLS times (20 unless set) the program is killed (SIGKILL) while a photo uploads,
and started once again; the conversation, opened by a full navigation right after the start,
must show the photo back as not sent. Every round counts, the first start after a kill has
to bring it back.

NavigationLoop: NAVIGATIONS times (30 unless set) the page Retries the restored photo and
leaves by a full navigation the moment the outbox's write of its stored list (the photo's
bytes) has begun; the next page must read the list (the photo shows again). It counts how
often the write was still unfinished when the page was hidden.

While they run, BUSY busy loops (one for each processor unless set) keep every core busy;
each ends by itself after LOAD_S seconds (3,600 unless set) if the loop has not ended it.
Each round prints a line, and each loop a summary in JSON."""
import json
import os
import signal
import statistics
import subprocess
import sys
import time
import unittest

from harness import BOOTED, Session, WebDriverError, alive, of_home, program_pid, wait_for
from local_service import ServiceCase, api, open_signed_in

# The scenario's module, not its names: a test case imported by name would run here too.
import test_chat_scenario as scenario

LOUNGE, MEMBER, NOT_SENT = scenario.LOUNGE, scenario.MEMBER, scenario.NOT_SENT
OUTBOX_STATUS, PICK_PICTURE, STORED_OUTBOX = scenario.OUTBOX_STATUS, scenario.PICK_PICTURE, scenario.STORED_OUTBOX

KILLS = int(os.environ.get("KILLS", "20"))
NAVIGATIONS = int(os.environ.get("NAVIGATIONS", "30"))
BUSY = int(os.environ.get("BUSY", str(os.cpu_count() or 1)))
LOAD_S = float(os.environ.get("LOAD_S", "3600"))
# The photo whose write the navigations cut off: some 11 MB of PNG.
NOISE_SIZE = (2400, 1600)
# Under this load a start, and any one step of the page, may take far longer than in the tests.
START_S = 180.0
STEP_S = 120.0

COMPOSER = "return document.querySelector('.composer input[type=file]') !== null"
UPLOADING = ("return [...document.querySelectorAll('.outbox-row .outbox-status')]"
             ".some(t => /^Uploading/.test(t.textContent))")
CLICK_IN_ROW = """
const button = [...document.querySelectorAll('.outbox-row button')].find(b => b.textContent.trim() === arguments[0]);
if (!button) return false;
button.click();
return true;
"""
# The stored list as a read of the page's own finds it, or that no read answered in 10 s.
PEEK = """
const done = arguments[arguments.length - 1];
setTimeout(() => done('no answer in 10 s'), 10000);
const open = indexedDB.open('brindlemoor');
open.onerror = () => done('could not open: ' + open.error);
open.onsuccess = () => {
  const get = open.result.transaction('kv', 'readonly').objectStore('kv').get('outbox:' + arguments[0]);
  get.onsuccess = () => done(JSON.stringify(get.result, (k, v) => v instanceof ArrayBuffer ? 'bytes:' + v.byteLength : v));
};
"""
# Retries the photo and leaves the page by a full navigation as soon as a write begins; what
# the write's transaction was doing when the page was hidden is kept for the next page.
RETRY_AND_LEAVE = """
const [n, address] = arguments;
// Busy again, the outbox would have the view ask before leaving: this loop always leaves.
window.addEventListener('beforeunload', (event) => event.stopImmediatePropagation(), true);
const transaction = IDBDatabase.prototype.transaction;
IDBDatabase.prototype.transaction = function (names, mode, ...rest) {
  const made = transaction.call(this, names, mode, ...rest);
  if (mode === 'readwrite' && !window.__leaving) {
    window.__leaving = true;
    let live = true;
    made.addEventListener('complete', () => { live = false; });
    made.addEventListener('abort', () => { live = false; });
    window.addEventListener('pagehide', (event) =>
      sessionStorage.setItem('hidden-' + n, JSON.stringify({live, persisted: event.persisted})));
    location.assign(address);
  }
  return made;
};
const button = [...document.querySelectorAll('.outbox-row button')].find(b => b.textContent.trim() === 'Retry');
if (!button) return false;
button.click();
return true;
"""
# A photo of noise, `width` by `height`, put into the composer's file picker: a large one
# takes a while to be written, so that a page can be left while its write is under way.
PICK_NOISE = """
const [name, width, height] = arguments;
const done = arguments[arguments.length - 1];
const canvas = document.createElement('canvas');
canvas.width = width; canvas.height = height;
const context = canvas.getContext('2d');
const image = context.createImageData(width, height);
let x = 2463534242;
for (let i = 0; i < image.data.length; i++) {
  x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
  image.data[i] = i % 4 === 3 ? 255 : x & 255;
}
context.putImageData(image, 0, 0);
""" + scenario.CANVAS_INTO_PICKER
BUSY_LOOP = "import sys, time\nend = time.monotonic() + float(sys.argv[1])\nwhile time.monotonic() < end: pass\n"


def say(line):
    print(line, file=sys.stderr, flush=True)


def asked(call, *args):
    """The call's answer, or None while the page is between documents or too slow to answer."""
    try:
        return call(*args)
    except (WebDriverError, TimeoutError):
        return None


def loadavg():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def back_as_not_sent(rows):
    """Whether the outbox's rows are the one photo, back as not sent."""
    return rows is not None and len(rows) == 1 and rows[0].startswith(NOT_SENT)


def spread(seconds):
    if not seconds:
        return {}
    return {"median_s": round(statistics.median(seconds), 1), "min_s": round(min(seconds), 1),
            "max_s": round(max(seconds), 1)}


class LoadedCase(ServiceCase):
    """Every core busy while the class's loop runs."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        loops = [subprocess.Popen([sys.executable, "-c", BUSY_LOOP, str(LOAD_S)]) for _ in range(BUSY)]

        def end():
            for loop in loops:
                loop.terminate()
            for loop in loops:
                loop.wait(timeout=10)
        cls.addClassCleanup(end)

    def start(self):
        """The program started once more on this home, its page booted."""
        s = Session(self.home, timeout=START_S)
        self.addCleanup(s.close)
        s.set_script_timeout(60000)
        wait_for(lambda: asked(s.execute, BOOTED), timeout=START_S, what="the page")
        return s

    def in_lounge(self, s):
        """A full navigation to the lounge, as right after a start."""
        asked(s.navigate, f"app://localhost/chat/{LOUNGE}")
        wait_for(lambda: asked(s.execute, BOOTED), timeout=STEP_S, what="the lounge's page")

    def kill_during_upload(self, s, n, size=None):
        """Kills the program while a photo (the scenario's, else one of noise `size` pixels
        wide and high) uploads, once the outbox has stored it; answers the photo's bytes."""
        wait_for(lambda: asked(s.execute, COMPOSER), timeout=STEP_S, what="the composer")
        api("PUT", "_dev/faults", {"upload_bytes_per_second": 1000})
        stored = (s.execute_async(PICK_NOISE, f"slow-{n}.png", *size) if size
                 else s.execute_async(PICK_PICTURE, f"slow-{n}.png", True))
        self.assertGreater(stored, 20_000)
        wait_for(lambda: asked(s.execute, UPLOADING), timeout=STEP_S, what="the upload under way")
        wait_for(lambda: asked(s.execute_async, STORED_OUTBOX, MEMBER) == [{"kind": "image", "status": "uploading"}],
                 timeout=STEP_S, what="the photo in the stored outbox")
        pid = program_pid(self.home)
        os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not alive(pid), what="the program to die")
        s.close()
        wait_for(lambda: not of_home(self.home), timeout=STEP_S, what="every process of the killed run to end")
        api("DELETE", "_dev/faults")
        return stored

    def restored(self, s, timeout):
        """The outbox's rows once the restored photo shows, or None."""
        try:
            return wait_for(lambda: asked(s.execute, OUTBOX_STATUS), timeout=timeout, what="the restored photo")
        except AssertionError:
            return None

    def diagnose(self, s, n):
        say(f"  round {n}: at {asked(s.execute, 'return location.href')}, booted {asked(s.execute, BOOTED)},"
            f" stored {asked(s.execute_async, PEEK, MEMBER)}")
        late = self.restored(s, 2 * STEP_S)
        say(f"  round {n}: " + ("shown later" if late else f"not shown after {3 * STEP_S:.0f} s either"))

    def signed_in_lounge(self):
        s = self.session()
        s.set_script_timeout(60000)
        open_signed_in(s, MEMBER, f"/chat/{LOUNGE}", timeout=START_S)
        return s


class KillLoop(LoadedCase):
    def test_every_start_after_a_kill_brings_the_photo_back(self):
        s = self.signed_in_lounge()
        back, took, after_page = 0, [], []
        for n in range(KILLS):
            self.kill_during_upload(s, n)
            started = time.monotonic()
            s = self.start()
            self.in_lounge(s)
            opened = time.monotonic()
            rows = self.restored(s, STEP_S)
            ok = back_as_not_sent(rows)
            say(f"round {n}: {'back' if ok else 'NOT back'} {time.monotonic() - started:.1f} s after the start,"
                f" {time.monotonic() - opened:.1f} s after the lounge's page (load {loadavg()}): {rows}")
            if not ok:
                self.diagnose(s, n)
                break
            back += 1
            took.append(time.monotonic() - started)
            after_page.append(time.monotonic() - opened)
            wait_for(lambda: asked(s.execute, CLICK_IN_ROW, "Remove"), timeout=STEP_S, what="Remove")
            wait_for(lambda: asked(s.execute_async, STORED_OUTBOX, MEMBER) is None, timeout=STEP_S,
                     what="the stored outbox to empty")
        say(json.dumps({"loop": "kill", "rounds": KILLS, "photo_back": back, "busy_loops": BUSY,
                        "start_to_photo": spread(took), "lounge_page_to_photo": spread(after_page),
                        "load": loadavg()}))
        self.assertEqual(back, KILLS)


class NavigationLoop(LoadedCase):
    def test_a_write_cut_off_by_leaving_never_holds_the_next_page(self):
        s = self.signed_in_lounge()
        # The photo to retry: one stored by a page that was killed.
        photo = self.kill_during_upload(s, "first", NOISE_SIZE)
        s = self.start()
        self.in_lounge(s)
        api("PUT", "_dev/faults", {"upload_bytes_per_second": 1000})
        read, live, took = 0, 0, []
        for n in range(NAVIGATIONS):
            started = time.monotonic()
            rows = self.restored(s, STEP_S)
            ok = back_as_not_sent(rows)
            hidden = asked(s.execute, f"return sessionStorage.getItem('hidden-{n - 1}')") if n else None
            hidden = json.loads(hidden) if hidden else None
            live += bool(hidden and hidden["live"])
            say(f"round {n}: {'read' if ok else 'NOT read'} in {time.monotonic() - started:.1f} s (load {loadavg()});"
                f" the previous page's write when it was hidden: {hidden}")
            if not ok:
                self.diagnose(s, n)
                break
            read += 1
            took.append(time.monotonic() - started)
            address = f"/chat/{LOUNGE}?round={n}"
            wait_for(lambda: asked(s.execute, RETRY_AND_LEAVE, n, address), timeout=STEP_S, what="Retry")
            wait_for(lambda: asked(s.execute, f"return location.search === '?round={n}' && "
                                   "document.documentElement.dataset.booted === '1'"),
                     timeout=STEP_S, what="the next page")
        api("DELETE", "_dev/faults")
        say(json.dumps({"loop": "navigation", "rounds": NAVIGATIONS, "read_by_next_page": read,
                        "write_unfinished_when_hidden": live, "photo_bytes": photo, "busy_loops": BUSY, "read_in": spread(took),
                        "load": loadavg()}))
        self.assertEqual(read, NAVIGATIONS)


if __name__ == "__main__":
    unittest.main()
