"""The conversation's message list in the real program, driven through WebDriver,
against the local community service on the loopback ports the program is built for.
WebKit has no long-task entries, so a gap of more than 50 ms between animation frames
stands in for a long task; each figure is printed beside the gaps of an idle stretch
of the same run, so that a busy machine shows as such:

  0. an idle stretch at the bottom, nothing happening;
  1. a scroll from the newest to the oldest of 3,000 loaded messages and back, a move
     of the window at a time: the most message rows in the page and how far the first
     visible row moves at each move;
  2. a steady scroll up for 15 s, as a wheel would, through the moves of the window;
  3. 20 messages a second for 10 s from another member through the service and the
     realtime server, at the bottom: the rows in the page and the distance from it.

The 50 keystrokes are measured in Chromium only (bench/message-list/run.mjs): they
read React's commit hook, which a page in the program cannot be given before it loads.

  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" /usr/bin/python3 bench/message-list/run_webkit.py [BUILD]

BUILD is the build folder (default build/); BRINDLEMOOR_PROGRAM, when set, names the
program instead. Prints each figure; not part of the tests.
"""
import json
import os
import sys
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
os.environ.setdefault("BRINDLEMOOR_PROGRAM", os.path.join(BUILD, "src", "brindlemoor"))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
from harness import BOOTED, Home, Session, wait_for  # noqa: E402
from test_conversation_webkit import FRAMES, NEAR_EDGE, STATE, TO_BOTTOM, TOP_OF, rows_settled  # noqa: E402
from local_service import SERVICE, SIGN_IN, LocalService as Service, api as call, token_for  # noqa: E402
from test_sign_in_tray import MEMBER  # noqa: E402

GROUP = 7
LOADED = 3000
# Records the gaps between animation frames from now on.
WATCH_FRAMES = """
window.__gaps = [];
let last = performance.now();
const frame = (now) => { window.__gaps.push(now - last); last = now; window.__frames = requestAnimationFrame(frame); };
window.__frames = requestAnimationFrame(frame);
"""
TAKE_GAPS = "cancelAnimationFrame(window.__frames); return window.__gaps;"
# Scrolls up by 60 px every 50 ms, as a wheel turned steadily would, for arguments[0] ms.
WHEEL_UP = """
const [ms, done] = [arguments[0], arguments[arguments.length - 1]];
const el = document.querySelector('.cv-scroller');
el.dispatchEvent(new WheelEvent('wheel', {deltaY: -60, bubbles: true}));
const timer = setInterval(() => { el.scrollTop -= 60; }, 50);
setTimeout(() => { clearInterval(timer); done(true); }, ms);
"""
IDLE_MS = 10_000
WHEEL_MS = 15_000


def gaps_line(gaps, idle):
    over = sum(1 for g in gaps if g > 50)
    idle_over = sum(1 for g in idle if g > 50)
    return (f"frame gaps over 50 ms: {over} of {len(gaps)} (longest {max(gaps, default=0):.0f} ms); "
            f"idle stretch: {idle_over} of {len(idle)}")


def settle(s):
    s.execute_async(FRAMES)
    s.execute_async(FRAMES)


NUDGE = """
const el = document.querySelector('.cv-scroller');
el.scrollTop += arguments[0] === 'top' ? 1 : -1;
"""


def shift(s, edge):
    """Scrolls near an edge until the window moves (a page may have to load first); the drift."""
    before = s.execute(STATE)
    anchor = s.execute(NEAR_EDGE, edge)
    started = time.monotonic()
    deadline = started + 30
    while True:
        now = s.execute(STATE)
        if now["first"] != before["first"] or now["last"] != before["last"]:
            break
        if time.monotonic() > deadline:
            raise AssertionError(f"the window did not move at the {edge}: {now}")
        # Another scroll event, for a page that had to arrive first (the drift is then off by the nudges).
        if time.monotonic() - started > 1.5:
            s.execute(NUDGE, edge)
        settle(s)
    rows_settled(s)
    return abs(s.execute(TOP_OF, anchor["id"]) - anchor["top"])


def group_ids(token):
    """The ids of the group's messages, oldest first."""
    found, before = [], None
    while True:
        query = f"api/chat-groups/{GROUP}/messages?limit=100&version=2" + (f"&before_id={before}" if before else "")
        request = urllib.request.Request(SERVICE + query)
        request.add_header("Authorization", f"Bearer {token}")
        with urllib.request.urlopen(request, timeout=10) as answer:
            page = json.load(answer)
        found[:0] = [m["id"] for m in page["data"]]
        if not page["meta"]["has_more_before"]:
            return found
        before = page["data"][0]["id"]


def main():
    service = Service()
    home = Home()
    s = None
    try:
        member = token_for(MEMBER)
        other = token_for("bea@brindlemoor.test")
        ids = group_ids(member)
        s = Session(home)
        s.wait_script(BOOTED, what="the page")
        s.execute(SIGN_IN, member, MEMBER)
        s.navigate(f"app://localhost/chat/{GROUP}")
        wait_for(lambda: (s.execute(STATE) or {}).get("rows", 0) > 0, timeout=30, what="the conversation")

        # 3,000 loaded: up through the older pages, each fetched at the first loaded row.
        for _ in range(400):
            first = s.execute(STATE)["first"]
            if len(ids) - ids.index(first) >= LOADED:
                break
            shift(s, "top")
        oldest = s.execute(STATE)["first"]
        loaded = len(ids) - ids.index(oldest)
        for _ in range(200):
            state = s.execute(STATE)
            if state["last"] == ids[-1] and not state["newer"]:
                break
            shift(s, "bottom")
        s.execute(TO_BOTTOM)
        settle(s)

        # 0. Idle at the bottom.
        s.set_script_timeout(IDLE_MS + WHEEL_MS + 30_000)
        s.execute(WATCH_FRAMES)
        s.execute_async("const done = arguments[arguments.length - 1]; setTimeout(() => done(true), arguments[0]);", IDLE_MS)
        idle = s.execute(TAKE_GAPS)
        print(f"idle at the bottom for {IDLE_MS / 1000:.0f} s: {gaps_line(idle, idle)}")

        # 1. Newest to oldest and back.
        s.execute(WATCH_FRAMES)
        started = time.monotonic()
        drifts, most = [], s.execute(STATE)["rows"]
        while s.execute(STATE)["first"] != oldest and len(drifts) < 200:
            drifts.append(shift(s, "top"))
            most = max(most, s.execute(STATE)["rows"])
        up = len(drifts)
        while len(drifts) < 400:
            state = s.execute(STATE)
            if state["last"] == ids[-1] and not state["newer"]:
                break
            drifts.append(shift(s, "bottom"))
            most = max(most, s.execute(STATE)["rows"])
        gaps = s.execute(TAKE_GAPS)
        seconds = time.monotonic() - started
        print(f"scroll newest → oldest → newest over {loaded} loaded messages: {up} moves up, {len(drifts) - up} down, {seconds:.1f} s")
        print(f"  most message rows in the page: {most} (at most 300)")
        print(f"  drift of the first visible row per move: at most {max(drifts):.2f} px (at most 1)")
        print(f"  {gaps_line(gaps, idle)}")

        # 2. A steady scroll up from the newest, as a wheel would.
        s.execute(TO_BOTTOM)
        settle(s)
        before = s.execute(STATE)["first"]
        s.execute(WATCH_FRAMES)
        s.execute_async(WHEEL_UP, WHEEL_MS)
        gaps = s.execute(TAKE_GAPS)
        rows_up = ids.index(before) - ids.index(s.execute(STATE)["first"])
        print(f"a steady scroll up for {WHEEL_MS / 1000:.0f} s: the window's start moved {rows_up} rows, "
              f"{s.execute(STATE)['rows']} rows in the page; {gaps_line(gaps, idle)}")
        for _ in range(200):
            state = s.execute(STATE)
            if state["last"] == ids[-1] and not state["newer"]:
                break
            shift(s, "bottom")

        # 3. 20 a second for 10 s at the bottom, through the service and the realtime server.
        s.execute(TO_BOTTOM)
        settle(s)
        s.execute(WATCH_FRAMES)
        seen = []
        begin = time.monotonic()
        for i in range(200):
            call("POST", f"api/chat-groups/{GROUP}/messages", {"type": "text", "content": f"Arrival {i}"}, token=other)
            if i % 5 == 0:
                seen.append(s.execute(STATE)["rows"])
            time.sleep(max(0.0, begin + (i + 1) * 0.05 - time.monotonic()))
        rate = 200 / (time.monotonic() - begin)
        last = call("POST", f"api/chat-groups/{GROUP}/messages", {"type": "text", "content": "The last arrival"}, token=other)
        wait_for(lambda: s.execute(STATE)["last"] == last["id"], timeout=30, what="the last arrival")
        settle(s)
        end = s.execute(STATE)
        gaps = s.execute(TAKE_GAPS)
        print(f"{rate:.1f} arrivals a second for 10 s at the bottom: {min(seen)}..{max(seen + [end['rows']])} rows in the page, "
              f"{end['distance']:.0f} px from the bottom at the end; {gaps_line(gaps, idle)}")
    finally:
        if s:
            s.close()
        home.cleanup()
        service.stop()


if __name__ == "__main__":
    main()
