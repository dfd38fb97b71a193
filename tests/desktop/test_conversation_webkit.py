"""A group's conversation in the real program against the local community service:
shifts of the rendered window without drift, arrivals followed at the bottom and
counted while reading further up, the 300-row cap (also for a message that arrives
late), reading back past a late message, following the bottom while a picture loads, "Jump to latest" after a reset
and after a failure, the unread divider's older pages, read receipts (one request
for a quick scroll, none while blurred), the in-chat search and dropping pictures
while replying. New messages reach the page through the realtime server, as they
do for a member."""
import datetime
import json
import math
import re
import struct
import time
import unittest
import urllib.request
import zlib

from harness import BOOTED, WebDriverError, wait_for
from local_service import SERVICE, SIGN_IN, ServiceCase, api as call, token_for
from test_sign_in_tray import MEMBER

# The page's wait after the first seen row before one receipt request carries all seen meanwhile.
RECEIPT_BATCH_MS = 600

OTHER = "bea@brindlemoor.test"
BIG = 7
MANY_UNREAD = 2
QUIET = 3
ROWS = ".cv-scroller [id^='message-']"

# The scroller's state and the rendered rows.
STATE = """
const el = document.querySelector('.cv-scroller');
if (!el) return null;
const rows = [...el.querySelectorAll("[id^='message-']")];
return {top: el.scrollTop, height: el.clientHeight, distance: el.scrollHeight - el.scrollTop - el.clientHeight,
        rows: rows.length, first: rows.length ? Number(rows[0].id.slice(8)) : 0,
        last: rows.length ? Number(rows[rows.length - 1].id.slice(8)) : 0,
        newer: document.body.textContent.includes('Scroll down for newer messages')};
"""
# Puts the scroller near an edge; answers the first visible row and where it stands.
NEAR_EDGE = """
const el = document.querySelector('.cv-scroller');
el.scrollTop = arguments[0] === 'top' ? 60 : el.scrollHeight - el.clientHeight - 60;
const top = el.getBoundingClientRect().top;
const row = [...el.querySelectorAll("[id^='message-']")].find(r => r.getBoundingClientRect().bottom > top);
return {id: row.id, top: row.getBoundingClientRect().top};
"""
TOP_OF = "const el = document.getElementById(arguments[0]); return el ? el.getBoundingClientRect().top : null;"
SCROLL_TO = "document.querySelector('.cv-scroller').scrollTop = arguments[0];"
TO_BOTTOM = "const el = document.querySelector('.cv-scroller'); el.scrollTop = el.scrollHeight;"
FRAMES = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
"""


def rows_settled(s):
    """Waits until the rendered rows stay the same over a few frames: a move of the window
    adds its rows a batch per frame."""
    def look():
        state = s.execute(STATE)
        return (state["rows"], state["first"], state["last"])
    looks = [look()]

    def same():
        s.execute_async(FRAMES)
        looks.append(look())
        return len(looks) >= 3 and looks[-1] == looks[-2] == looks[-3]
    wait_for(same, what="the rendered rows to settle")


LABEL = "const b = document.querySelector('.ml-jump'); return b ? [b.getAttribute('aria-label'), b.textContent.trim()] : null;"
CLICK_JUMP = "document.querySelector('.ml-jump').click();"
TEXT_SHOWN = "return document.body.textContent.includes(arguments[0]);"
# Puts the scroller 60 px from the top; answers the first visible row other than arguments[0]'s.
NEAR_EDGE_BELOW = """
const el = document.querySelector('.cv-scroller');
el.scrollTop = 60;
const top = el.getBoundingClientRect().top;
const row = [...el.querySelectorAll("[id^='message-']")].find(r => r.getBoundingClientRect().bottom > top && r.id !== `message-${arguments[0]}`);
return {id: row.id, top: row.getBoundingClientRect().top};
"""
RENDERED_IDS = "return [...document.querySelectorAll(\"" + ROWS + "\")].map(r => Number(r.id.slice(8)));"
# At the first step of the next smooth scroll of the list, gives the picture whose address
# holds arguments[0] its bytes; window.__picture then tells how far that scroll still had to
# go once the picture took its size.
PICTURE_ON_THE_WAY = """
const name = arguments[0];
const el = document.querySelector('.cv-scroller');
const canvas = Object.assign(document.createElement('canvas'), {width: 240, height: 180});
canvas.getContext('2d').fillRect(0, 0, 240, 180);
const bytes = canvas.toDataURL('image/png');
let seenTop = el.scrollTop, sized = false;
window.__picture = null;
el.addEventListener('scroll', () => { if (!sized) seenTop = Math.max(seenTop, el.scrollTop); });
el.addEventListener('scroll', function first() {
  const img = document.querySelector('.cv-scroller img[src*="' + name + '"]');
  if (!img) return;
  el.removeEventListener('scroll', first);
  const headedTo = el.scrollHeight - el.clientHeight;
  new ResizeObserver(([entry]) => {
    if (sized || entry.contentRect.height === 0) return;
    sized = true;
    window.__picture = {headedTo, seenTop, shortBy: headedTo - seenTop};
  }).observe(img);
  img.src = bytes;
});
"""


def png(width, height):
    """A small grey PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\x80" * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def between(a, b):
    """The moment halfway between two of the service's times, in its own form."""
    parse = lambda t: datetime.datetime.fromisoformat(t.replace("Z", "+00:00"))
    mid = parse(a) + (parse(b) - parse(a)) / 2
    return mid.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.") + f"{mid.microsecond // 1000:03d}Z"


def open_conversation(s, token, path):
    """Signs the page of session `s` in with `token` and opens `path`, once its conversation shows rows."""
    s.wait_script(BOOTED, what="the page")
    s.execute(SIGN_IN, token, MEMBER)
    s.navigate("app://localhost" + path)

    def rows():
        try:
            return s.execute(f"return document.querySelectorAll(\"{ROWS}\").length > 0")
        except WebDriverError:
            return False  # between two documents
    wait_for(rows, what=f"the conversation at {path}")
    return s


class ConversationInTheProgram(ServiceCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.member = token_for(MEMBER)
        cls.other = token_for(OTHER)
        cls.all = {}

    def fetch(self, group, count=None):
        """The group's messages as the service has them now, oldest first: all of them, or the
        newest `count`."""
        found, before = [], None
        for _ in range(100):
            if count is not None and len(found) >= count:
                break
            query = f"api/chat-groups/{group}/messages?limit=100&version=2" + (f"&before_id={before}" if before else "")
            request = urllib.request.Request(SERVICE + query)
            request.add_header("Authorization", f"Bearer {self.member}")
            with urllib.request.urlopen(request, timeout=10) as answer:
                page = json.load(answer)
            found[:0] = page["data"]
            if not page["meta"]["has_more_before"]:
                break
            before = page["data"][0]["id"]
        return found if count is None else found[-count:]

    def messages(self, group):
        if group not in self.all:
            self.all[group] = self.fetch(group)
        return self.all[group]

    def post(self, token, group, text):
        return call("POST", f"api/chat-groups/{group}/messages", {"type": "text", "content": text}, token=token)

    def open(self, path):
        return open_conversation(self.session(), self.member, path)

    def state(self, s):
        return s.execute(STATE)

    def settle(self, s):
        s.execute_async(FRAMES)
        s.execute_async(FRAMES)

    def shift(self, s, edge):
        before = self.state(s)
        anchor = s.execute(NEAR_EDGE, edge)
        wait_for(lambda: (lambda now: now["first"] != before["first"] or now["last"] != before["last"])(self.state(s)),
                 what=f"the window to move at the {edge}")
        rows_settled(s)
        return abs(s.execute(TOP_OF, anchor["id"]) - anchor["top"])

    def steady(self, s):
        """The state once no page is loading and two looks a few frames apart agree."""
        def same():
            first = self.state(s)
            self.settle(s)
            self.settle(s)
            loading = s.execute("return !!document.querySelector('.ml-paging-spinner')")
            return not loading and first == self.state(s) and first
        return wait_for(same, what="the view to settle")

    def to_bottom(self, s):
        for _ in range(80):
            s.execute(TO_BOTTOM)
            self.settle(s)
            now = self.state(s)
            if now["distance"] < 2 and not now["newer"]:
                return
        self.fail("never reached the bottom")

    def test_shifts_keep_the_first_visible_row_and_300_rows(self):
        messages = self.messages(BIG)
        target = messages[1500]
        s = self.open(f"/chat/{BIG}?message={target['id']}")
        s.wait_script(f"return !!document.getElementById('message-{target['id']}')")
        first_loaded = self.state(s)["first"]
        # Down through newer pages until 400 loaded rows lie above the window; each step
        # waits for the window to move, however slowly the machine loads the page.
        ids = [m["id"] for m in messages]
        for _ in range(40):
            if ids.index(self.state(s)["first"]) - ids.index(first_loaded) >= 400:
                break
            last = self.state(s)["last"]
            s.execute(NEAR_EDGE, "bottom")
            wait_for(lambda: self.state(s)["last"] != last, what="newer rows at the bottom")
            self.settle(s)
        self.assertGreaterEqual(ids.index(self.state(s)["first"]) - ids.index(first_loaded), 400)
        before = self.state(s)
        drift = self.shift(s, "top")
        self.assertLessEqual(drift, 1.0)
        after = self.state(s)
        self.assertEqual(ids.index(before["first"]) - ids.index(after["first"]), 120)
        self.assertLessEqual(after["rows"], 300)
        if before["rows"] > 180:
            self.assertEqual(after["rows"], 300)
            self.assertLess(after["last"], before["last"], "the end moved up with the start")

    def test_arrivals_followed_at_the_bottom_counted_above_and_capped_at_300(self):
        s = self.open(f"/chat/{BIG}")
        self.to_bottom(s)
        followed = self.post(self.other, BIG, "Following along in the program")
        wait_for(lambda: s.execute(f"return !!document.getElementById('message-{followed['id']}')"), what="the arrival")
        wait_for(lambda: self.state(s)["distance"] < 48, what="the view to follow")

        count = self.state(s)["rows"]
        for i in range(300 - count + 2):
            self.post(self.other, BIG, f"Filling up {i}")
        seen = []
        try:
            wait_for(lambda: seen.append(self.state(s)) or (seen[-1]["rows"] == 300 and seen[-1]["distance"] < 48),
                     what="300 rows at the bottom")
        except AssertionError:
            self.fail(f"no 300 rows at the bottom; last seen {seen[-1]}, the jump button {s.execute(LABEL)}")
        last = self.post(self.other, BIG, "One more at the cap")
        wait_for(lambda: self.state(s)["last"] == last["id"], what="the newest row")
        self.assertEqual(self.state(s)["rows"], 300)

        now = self.state(s)
        s.execute(SCROLL_TO, now["top"] - 2 * now["height"])
        self.settle(s)
        still = self.state(s)["top"]
        # An arrival from the filling above may still land after the scroll: count from there.
        shown = s.execute(LABEL)
        before = int(re.search(r"(\d+) new", shown[0]).group(1)) if shown and re.search(r"\d+ new", shown[0]) else 0
        self.post(self.member, BIG, "Mine does not count")
        for i in range(3):
            self.post(self.other, BIG, f"While reading up {i}")
        expected = before + 3
        labels = []
        try:
            wait_for(lambda: labels.append(s.execute(LABEL)) or labels[-1] == [f"Jump to latest, {expected} new messages", str(expected)],
                     what=f"the badge of {expected}")
        except AssertionError:
            self.fail(f"no badge of {expected}; the button read {labels[-1]}")
        self.assertLessEqual(abs(self.state(s)["top"] - still), 1.0)
        self.assertTrue(self.state(s)["newer"])
        self.assertEqual(self.state(s)["rows"], 300)

        # A message with an earlier time, arriving late, sorts in among the rows below the view:
        # the window keeps 300 rows, its top rows and the view where they are.
        shown = s.execute(RENDERED_IDS)
        times = {m["id"]: m["created_at"] for m in self.fetch(BIG, 600)}
        late = call("POST", "_dev/late-message", {"group_id": BIG, "user_id": 2, "content": "Late from the past",
                                                  "created_at": between(times[shown[-6]], times[shown[-5]])})
        wait_for(lambda: s.execute(f"return !!document.getElementById('message-{late['id']}')"), what="the late message")
        self.settle(s)
        self.assertEqual(self.state(s)["rows"], 300, "the late message did not make a 301st row")
        self.assertEqual(s.execute(RENDERED_IDS)[0], shown[0])
        self.assertLessEqual(abs(self.state(s)["top"] - still), 1.0)

    def test_a_picture_loading_during_the_smooth_scroll_still_ends_at_the_bottom(self):
        name = f"on-the-way-{int(time.time() * 1000)}.png"
        upload = call("POST", "api/generate-presigned-url", {"file_name": name}, token=self.other)
        put = urllib.request.Request(upload["presigned_url"], data=png(40, 30), method="PUT")
        put.add_header("Content-Type", "image/png")
        urllib.request.urlopen(put, timeout=10).close()
        s = self.open(f"/chat/{BIG}")
        self.to_bottom(s)
        # The picture's own address answers only after the test. Its message arrives first and
        # waits without its picture; a long message follows, and the picture gets its bytes at
        # the first step of the smooth scroll to that one.
        call("PUT", "_dev/faults", {"latency_ms": 60000, "latency_path": "storage/" + upload["file_path"]})
        try:
            call("POST", f"api/chat-groups/{BIG}/messages", {"type": "image", "media": {"url": upload["file_path"]}},
                 token=self.other)
            wait_for(lambda: s.execute(f"return !!document.querySelector('.cv-scroller img[src*=\"{name}\"]')"),
                     what="the picture's message")
            self.steady(s)
            s.execute(PICTURE_ON_THE_WAY, name)
            self.post(self.other, BIG, "\n".join(f"A long message, line {i}" for i in range(16)))
            picture = wait_for(lambda: s.execute("return window.__picture"), what="the picture to load")
        finally:
            call("DELETE", "_dev/faults")
        # WebKit reports the picture's size late, so how far the scroll still had to go is only told.
        wait_for(lambda: self.state(s)["distance"] < 2, what=f"the view at the bottom (picture: {picture})")
        self.settle(s)
        self.assertLess(self.state(s)["distance"], 2)
        self.assertIsNone(s.execute(LABEL), "no Jump to latest")

    def test_jump_to_latest_after_a_failure_and_after_a_reset(self):
        messages = self.messages(BIG)
        target = messages[800]
        s = self.open(f"/chat/{BIG}?message={target['id']}")
        wait_for(lambda: s.execute(LABEL) is not None, what="the jump button")
        before = self.steady(s)
        call("PUT", "_dev/faults",
             {"status": [{"path": f"api/chat-groups/{BIG}/messages", "method": "GET", "status": 500, "times": 1}]})
        try:
            s.execute(CLICK_JUMP)
            wait_for(lambda: s.execute(TEXT_SHOWN, "Injected failure (500)."), what="the failure toast")
        finally:
            call("DELETE", "_dev/faults")
        wait_for(lambda: s.execute("return !document.querySelector('.ml-jump').disabled"), what="the button back")
        after = self.state(s)
        self.assertEqual((after["first"], after["last"]), (before["first"], before["last"]))
        self.assertLessEqual(abs(after["top"] - before["top"]), 1.0)

        s.execute(CLICK_JUMP)
        newest = self.messages(BIG)[-1]["id"]
        wait_for(lambda: self.state(s)["last"] >= newest and self.state(s)["distance"] < 48, what="the newest message at the bottom")
        self.assertFalse(self.state(s)["newer"])

    def test_reading_back_past_a_late_message_keeps_the_row_read_and_fetches_on(self):
        # Older than the loaded messages but with the newest id: it sorts to the top of the loaded
        # list, and each older page then sorts in below it instead of in front.
        messages = self.messages(BIG)
        late = call("POST", "_dev/late-message", {"group_id": BIG, "user_id": 2, "content": "Late from the past",
                                                  "created_at": between(messages[-401]["created_at"], messages[-400]["created_at"])})
        self.all.pop(BIG, None)
        s = self.open(f"/chat/{BIG}")
        self.steady(s)
        for step in range(2):
            for _ in range(10):
                if s.execute(RENDERED_IDS)[0] == late["id"]:
                    break
                self.shift(s, "top")
            shown = s.execute(RENDERED_IDS)
            self.assertEqual(shown[0], late["id"], f"step {step}: the late message heads the rows")
            anchor = s.execute(NEAR_EDGE_BELOW, late["id"])
            # The page goes in right below the late message.
            wait_for(lambda: s.execute(RENDERED_IDS)[1] != shown[1], what=f"step {step}: the older page")
            self.steady(s)
            self.assertLessEqual(abs(s.execute(TOP_OF, anchor["id"]) - anchor["top"]), 1.0, f"step {step}: the row read moved")
            self.assertGreater(self.state(s)["top"], 120, f"step {step}: the view stayed at the top")
            self.assertLessEqual(self.state(s)["rows"], 300)

    def test_unread_divider_fetches_older_pages_and_none_with_a_target(self):
        messages = self.messages(MANY_UNREAD)
        unread = [m for m in messages if m["user"]["id"] != 1 and not m["is_read"]]
        self.assertEqual(len(unread), 180)
        s = self.open(f"/chat/{MANY_UNREAD}")
        s.wait_script("return !!document.getElementById('unread-divider')", what="the divider")
        # Older pages were fetched for it: the divider stands at the first unread message, far above the
        # newest page. The service's count also holds what blocked members sent, which the program does
        # not show, so the divider may stand a few messages earlier.
        first = s.execute("return Number(document.getElementById('unread-divider').nextElementSibling.id.slice(8))")
        ids = [m["id"] for m in messages]
        self.assertIn(first, {m["id"] for m in messages if m["user"]["id"] != 1})
        self.assertLessEqual(ids.index(first), ids.index(unread[0]["id"]))
        self.assertGreaterEqual(ids.index(first), ids.index(unread[0]["id"]) - 10)
        self.assertLessEqual(self.state(s)["rows"], 300)
        s.close()

        target = messages[100]
        t = self.open(f"/chat/{MANY_UNREAD}?message={target['id']}")
        t.wait_script(f"return !!document.getElementById('message-{target['id']}')")
        self.settle(t)
        self.assertLessEqual(self.state(t)["rows"], 50, "only the page around the target")

    def test_receipts_one_request_for_a_quick_scroll_none_while_blurred(self):
        for i in range(40):
            self.post(self.other, QUIET, f"Unread in the program {i}")
        call("DELETE", "_dev/reads")

        def receipts():
            return [r for r in call("GET", f"_dev/reads?group_id={QUIET}") if r["message_ids"] is not None]
        s = self.open(f"/chat/{QUIET}")
        s.wait_script("return !!document.getElementById('unread-divider')", what="the divider")
        wait_for(lambda: len(receipts()) == 1, what="the receipt of the rows on screen")

        s.execute("document.hasFocus = () => false; window.dispatchEvent(new Event('blur'));")
        s.execute("document.querySelector('.cv-scroller').scrollTop += 250;")
        self.settle(s)
        # Longer than one batch: a receipt would have gone by now.
        s.execute_async("const done = arguments[arguments.length - 1]; setTimeout(() => done(true), 900);")
        self.assertEqual(len(receipts()), 1, "nothing sent while blurred")
        s.execute("delete document.hasFocus; window.dispatchEvent(new Event('focus'));")
        wait_for(lambda: len(receipts()) == 2, what="the receipt on return")

        # A step a frame, and the time from the first step to the frame after the last: rows
        # seen within one batch delay of the first go in one request. On a machine so busy that
        # the frames of the scroll outlast the delay, a second request is right.
        span = s.execute_async("""
            const done = arguments[arguments.length - 1];
            const el = document.querySelector('.cv-scroller');
            const began = performance.now();
            let step = 0;
            const tick = () => {
              el.scrollTop += el.clientHeight / 2;
              if (++step < 5) requestAnimationFrame(tick);
              else requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - began)));
            };
            tick();""")
        wait_for(lambda: any(r["message_ids"] is None for r in call("GET", f"_dev/reads?group_id={QUIET}")),
                 what="the group read")
        sent = receipts()
        if span < RECEIPT_BATCH_MS - 100:
            self.assertEqual(len(sent), 3, f"one request for the quick scroll ({span:.0f} ms)")
        else:
            self.assertLessEqual(len(sent), 2 + math.ceil(span / RECEIPT_BATCH_MS),
                                 f"the scroll's frames took {span:.0f} ms, over one batch delay")
        ids = [i for r in sent for i in r["message_ids"]]
        self.assertEqual(len(ids), len(set(ids)))

    def test_find_opens_the_in_chat_search_and_a_drop_while_replying_sends_one_batch(self):
        s = self.open(f"/chat/{BIG}")
        self.to_bottom(s)
        # What the page's find shortcut sends first, to let an open conversation answer it.
        kept = s.execute("const e = new Event('tv:find', {cancelable: true}); window.dispatchEvent(e); return e.defaultPrevented;")
        self.assertTrue(kept)
        wait_for(lambda: s.execute("return document.activeElement && document.activeElement.getAttribute('aria-label') === 'Search messages'"),
                 what="the search field focused")
        s.execute("document.querySelector('[aria-label=\"Close search\"]').click();")

        quoted = self.post(self.other, BIG, "Photos please, in the program")
        wait_for(lambda: s.execute(f"return !!document.getElementById('message-{quoted['id']}')"), what="the quoted message")
        # The row's actions come with the focus on the row, as the keyboard brings them.
        s.execute(f"document.getElementById('message-{quoted['id']}').focus();")
        wait_for(lambda: s.execute(f"return !!document.querySelector('#message-{quoted['id']} [aria-label=\"Reply\"]')"),
                 what="the row's actions")
        s.execute(f"document.querySelector('#message-{quoted['id']} [aria-label=\"Reply\"]').click();")
        wait_for(lambda: s.execute("return !!document.querySelector('[aria-label=\"Cancel reply\"]')"), what="reply mode")
        s.execute_async("""
            const done = arguments[arguments.length - 1];
            const png = (colour) => new Promise((resolve) => {
              const c = document.createElement('canvas'); c.width = 40; c.height = 30;
              const g = c.getContext('2d'); g.fillStyle = colour; g.fillRect(0, 0, 40, 30);
              c.toBlob((b) => resolve(new File([b], colour + '.png', {type: 'image/png'})), 'image/png');
            });
            Promise.all([png('red'), png('blue')]).then(([a, b]) => {
              const data = new DataTransfer();
              data.items.add(a); data.items.add(b);
              const root = document.querySelector('.cv-root');
              for (const type of ['dragenter', 'dragover', 'drop'])
                root.dispatchEvent(new DragEvent(type, {dataTransfer: data, bubbles: true, cancelable: true}));
              done(true);
            });""")
        wait_for(lambda: not s.execute("return !!document.querySelector('[aria-label=\"Cancel reply\"]')"), what="reply mode to end")

        def sent():
            request = urllib.request.Request(SERVICE + f"api/chat-groups/{BIG}/messages?limit=3&version=2")
            request.add_header("Authorization", f"Bearer {self.member}")
            with urllib.request.urlopen(request, timeout=10) as answer:
                return [m for m in json.load(answer)["data"] if m["type"] == "image" and m["user"]["id"] == 1]
        wait_for(lambda: len(sent()) == 2, what="both pictures at the service")
        first, second = sent()
        self.assertEqual(first["reply_to"]["id"], quoted["id"])
        self.assertIsNone(second["reply_to"])


if __name__ == "__main__":
    unittest.main()
