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
  3. scrolls up at 1,200, 3,000 and 6,000 px/s for 15 s each, every one followed by the
     same scroll over a static copy of the live rows in the same view (the rows cloned
     and repeated to about 30,000 px, no script listening to them): the copy is what
     this engine draws at that speed with nothing of the list's own work, the run's own
     limit. Live and copy take turns, so that a load on the machine falls on both;
  4. 20 messages a second for 10 s from another member through the service and the
     realtime server, at the bottom: the rows in the page and the distance from it;
     then the same on the static copy (every 50 ms a copy of a row after its last row,
     its oldest row gone and a smooth scroll to its bottom), the engine's own limit.

For every stretch the frames over 50 ms, the 95th percentile of the frame interval
and the share of frames within 20 ms are printed, beside the idle stretch's.

The 50 keystrokes are measured in Chromium only (bench/message-list/run.mjs): they
read React's commit hook, which a page in the program cannot be given before it loads.

  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" /usr/bin/python3 bench/message-list/run_webkit.py [BUILD]

BUILD is the build folder (default build/); BRINDLEMOOR_PROGRAM, when set, names the
program instead. --speeds-only skips 1 and 2 and starts from the newest page alone: the
live list then fetches its older pages as it scrolls, as a member's does;
--arrivals-only also skips 3, with 600 loaded (a full window at the bottom).
With BENCH_PERF=DIR, each fast scroll also runs `perf record` on the page's web process,
into DIR/<stretch>.data (perf report --sort dso,sym -i ... reads it).
Prints each figure; not part of the tests.
"""
import json
import os
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
SPEEDS_ONLY = "--speeds-only" in sys.argv
ARRIVALS_ONLY = "--arrivals-only" in sys.argv
SPEEDS = () if ARRIVALS_ONLY else (1200, 3000, 6000)
BUILD = ARGS[0] if ARGS else os.path.join(ROOT, "build")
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
# With BENCH_TRACE set: where each frame's time went. The page's own animation-frame
# callbacks are timed (the function is wrapped once, so every later request goes through
# it), and a message posted from the frame callback lands after the rendering update
# (callbacks, style, layout, paint) has ended. Per frame: [gap before it, the rendering
# update, the page's callbacks in it, the message rows in the page, the time in the
# scroller's scroll handlers]; a long gap is the previous frame's update plus the
# tasks run after it.
WATCH_TRACE = """
if (!window.__rafOrig) {
  const orig = window.requestAnimationFrame.bind(window);
  window.__rafOrig = orig;
  window.__appRaf = 0;
  window.requestAnimationFrame = (cb) => orig((t) => {
    const a = performance.now();
    try { cb(t); } finally { window.__appRaf += performance.now() - a; }
  });
  // A scroll event's handlers on the scroller: from the capture on the document to a
  // listener of the scroller's own added after the page's.
  window.__appScroll = 0;
  let began = 0;
  document.addEventListener('scroll', () => { began = performance.now(); }, {capture: true, passive: true});
  document.querySelector('.cv-scroller').addEventListener('scroll', () => { window.__appScroll += performance.now() - began; }, {passive: true});
}
window.__trace = [];
const channel = new MessageChannel();
let last = performance.now(), began = 0, gap = 0;
const rows = document.getElementsByClassName('msg-row');
channel.port1.onmessage = () => {
  window.__trace.push([gap, performance.now() - began, window.__appRaf, rows.length, window.__appScroll]);
  window.__appRaf = 0;
  window.__appScroll = 0;
};
const frame = (now) => {
  gap = now - last; last = now; began = now;
  channel.port2.postMessage(0);
  window.__frames = window.__rafOrig(frame);
};
window.__appRaf = 0;
window.__appScroll = 0;
window.__frames = window.__rafOrig(frame);
"""
TAKE_TRACE = "cancelAnimationFrame(window.__frames); return window.__trace;"
TRACE = bool(os.environ.get("BENCH_TRACE"))


def watch(s):
    s.execute(WATCH_TRACE if TRACE else WATCH_FRAMES)


def take(s, name):
    """The frame gaps since `watch`; with BENCH_TRACE, also prints where the time went."""
    if not TRACE:
        return s.execute(TAKE_GAPS)
    trace = s.execute(TAKE_TRACE)
    if os.environ.get("BENCH_TRACE_DIR"):
        with open(os.path.join(os.environ["BENCH_TRACE_DIR"], f"{name.replace(' ', '-')}.json"), "w") as out:
            json.dump(trace, out)
    gaps = [t[0] for t in trace]
    def mean(xs):
        return sum(xs) / len(xs) if xs else 0.0
    # A gap's work is the frame before it: its update and what ran after.
    long = [(trace[i][0], trace[i - 1][1], trace[i - 1][2]) for i in range(1, len(trace)) if trace[i][0] > 33]
    print(f"    trace {name}: {len(trace)} frames; per frame: update {mean([t[1] for t in trace]):.1f} ms "
          f"(page callbacks {mean([t[2] for t in trace]):.1f}); {len(long)} gaps over 33 ms: gap {mean([g for g, _, _ in long]):.1f}, "
          f"update before it {mean([u for _, u, _ in long]):.1f} (callbacks {mean([c for _, _, c in long]):.1f}), "
          f"rest {mean([g - u for g, u, _ in long]):.1f}; scroll handlers {mean([t[4] for t in trace]):.1f} ms a frame")
    return gaps
# Scrolls up by 60 px every 50 ms, as a wheel turned steadily would, for arguments[0] ms.
WHEEL_UP = """
const [ms, done] = [arguments[0], arguments[arguments.length - 1]];
const el = document.querySelector('.cv-scroller');
el.dispatchEvent(new WheelEvent('wheel', {deltaY: -60, bubbles: true}));
const timer = setInterval(() => { el.scrollTop -= 60; }, 50);
setTimeout(() => { clearInterval(timer); done(true); }, ms);
"""
# Scrolls the scroller given as arguments[1] up at arguments[0] px/s for arguments[2] ms, in
# steps every 16 ms as a fast wheel sends them, by the time that really passed. A scroller
# that reaches its top (the static copy) starts again from its bottom.
SCROLL_UP_AT = """
const [speed, which, ms, done] = [arguments[0], arguments[1], arguments[2], arguments[arguments.length - 1]];
const el = document.querySelector(which);
el.dispatchEvent(new WheelEvent('wheel', {deltaY: -100, bubbles: true}));
const began = performance.now();
let last = began, owed = 0;
const timer = setInterval(() => {
  const now = performance.now();
  owed += speed * (now - last) / 1000;
  last = now;
  const step = Math.floor(owed);
  owed -= step;
  if (el.scrollTop <= step && which !== '.cv-scroller') el.scrollTop = el.scrollHeight;
  else el.scrollTop -= step;
  if (now - began >= ms) { clearInterval(timer); done(true); }
}, 16);
"""
# The static copy: the live rows cloned (no React, no listeners, no ids) and repeated to
# about 30,000 px, in a scroller of the live one's classes and box laid over it. Hidden
# until shown; while it shows, the live scroller is not painted (visibility), and keeps its
# place and its state.
STATIC_COPY = """
const live = document.querySelector('.cv-scroller');
const copy = document.createElement('div');
copy.className = live.className + ' bench-static-copy';
copy.setAttribute('aria-hidden', 'true');
const box = live.getBoundingClientRect(), parent = live.parentElement.getBoundingClientRect();
Object.assign(copy.style, {position: 'absolute', left: `${box.left - parent.left}px`, top: `${box.top - parent.top}px`,
  width: `${box.width}px`, height: `${box.height}px`});
live.parentElement.appendChild(copy);
const rows = live.querySelector('.cv-content');
for (let i = 0; i < 40 && copy.scrollHeight < 30000; i++) {
  const part = rows.cloneNode(true);
  for (const el of part.querySelectorAll('[id]')) el.removeAttribute('id');
  copy.appendChild(part);
}
const height = copy.scrollHeight;
copy.style.display = 'none';
return height;
"""
SHOW_COPY = """
const live = document.querySelector('.cv-scroller'), copy = document.querySelector('.bench-static-copy');
const show = arguments[0];
copy.style.display = show ? '' : 'none';
live.style.visibility = show ? 'hidden' : '';
if (show) copy.scrollTop = copy.scrollHeight;
"""
# Arrivals on the static copy, the engine's own limit for stretch 4: the copy is cut to
# one copy of the live rows, as many as the list holds; then every arguments[1] ms for
# arguments[0] ms a copy of one of its rows is added at its end, its oldest row goes, and
# the copy scrolls to its bottom smoothly, as the list does at the bottom.
COPY_ARRIVALS = """
const [ms, every, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
const copy = document.querySelector('.bench-static-copy');
while (copy.children.length > 1) copy.lastElementChild.remove();
copy.scrollTop = copy.scrollHeight;
const rows = copy.querySelectorAll('.msg-row');
const began = performance.now();
let i = 0;
const timer = setInterval(() => {
  const row = rows[i++ % rows.length].cloneNode(true);
  const shown = copy.querySelectorAll('.msg-row');
  shown[shown.length - 1].after(row);
  shown[0].remove();
  copy.scrollTo({top: copy.scrollHeight, behavior: 'smooth'});
  if (performance.now() - began >= ms) { clearInterval(timer); done(true); }
}, every);
"""
IDLE_MS = 10_000
ARRIVALS_MS = 10_000
ARRIVAL_EVERY_MS = 50
WHEEL_MS = 15_000
SPEED_MS = 15_000


def gaps_line(gaps, idle):
    over = sum(1 for g in gaps if g > 50)
    idle_over = sum(1 for g in idle if g > 50)
    return (f"frame gaps over 50 ms: {over} of {len(gaps)} (longest {max(gaps, default=0):.0f} ms); "
            f"idle stretch: {idle_over} of {len(idle)}")


def web_processes():
    """The web processes among this run's own descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [os.getpid()]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            todo.append(child)
            try:
                with open(f"/proc/{child}/comm") as comm:
                    if comm.read().strip().startswith("WebKitWebProces"):
                        found.append(child)
            except OSError:
                pass
    return found


def perf_during(name, ms):
    """Starts `perf record` on the web process for the stretch, when BENCH_PERF names a folder."""
    folder = os.environ.get("BENCH_PERF")
    pids = web_processes() if folder else []
    if not pids:
        return None
    os.makedirs(folder, exist_ok=True)
    return subprocess.Popen(["perf", "record", "-q", "-F", "499", "-g", "-p", ",".join(map(str, pids)),
                             "-o", os.path.join(folder, f"{name}.data"), "--", "sleep", f"{ms / 1000:.1f}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def frame_figures(gaps):
    """Frames over 50 ms, the 95th percentile of the frame interval, the share within 20 ms."""
    ordered = sorted(gaps)
    if not ordered:
        return {"frames": 0, "over50": 0, "p95": 0.0, "within20": 0.0}
    p95 = ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]
    return {"frames": len(ordered), "over50": sum(1 for g in ordered if g > 50), "p95": p95,
            "within20": 100.0 * sum(1 for g in ordered if g <= 20) / len(ordered)}


def figures_cell(f):
    return f"{f['over50']:>3} of {f['frames']:>4} over 50 ms, p95 {f['p95']:5.1f} ms, {f['within20']:5.1f} % within 20 ms"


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
        # For the arrivals alone, enough for a full window at the bottom, as after a read-back.
        to_load = 0 if SPEEDS_ONLY else 600 if ARRIVALS_ONLY else LOADED
        for _ in range(400 if to_load else 0):
            first = s.execute(STATE)["first"]
            if len(ids) - ids.index(first) >= to_load:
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
        watch(s)
        s.execute_async("const done = arguments[arguments.length - 1]; setTimeout(() => done(true), arguments[0]);", IDLE_MS)
        idle = take(s, "idle")
        print(f"idle at the bottom for {IDLE_MS / 1000:.0f} s: {gaps_line(idle, idle)}")

        figures = {"idle": frame_figures(idle)}
        # 1. Newest to oldest and back.
        if not (SPEEDS_ONLY or ARRIVALS_ONLY):
            moves_and_wheel(s, ids, oldest, loaded, idle)

        # 3. Fast scrolls up, live and on the static copy in turn.
        s.execute(TO_BOTTOM)
        settle(s)
        copy_height = s.execute(STATIC_COPY)
        settle(s)
        s.set_script_timeout(SPEED_MS + 30_000)
        for speed in SPEEDS:
            for which in ("live", "copy"):
                s.execute(SHOW_COPY, which == "copy")
                settle(s)
                first = s.execute(STATE)["first"]
                watch(s)
                perf = perf_during(f"{which}-{speed}", SPEED_MS)
                s.execute_async(SCROLL_UP_AT, speed, ".cv-scroller" if which == "live" else ".bench-static-copy", SPEED_MS)
                gaps = take(s, f"{which} {speed}")
                if perf:
                    perf.wait(timeout=60)
                figures[f"{which} {speed}"] = frame_figures(gaps)
                if which == "live":
                    state = s.execute(STATE)
                    figures[f"live {speed}"]["rows_up"] = ids.index(first) - ids.index(state["first"]) if first in ids and state["first"] in ids else None
            s.execute(SHOW_COPY, False)
        settle(s)
        if SPEEDS:
            print(f"scrolling up for {SPEED_MS / 1000:.0f} s (static copy: the live rows repeated to {copy_height} px):")
            print(f"  {'idle at the bottom':<24} {figures_cell(figures['idle'])}")
        for speed in SPEEDS:
            live, copy = figures[f"live {speed}"], figures[f"copy {speed}"]
            share = 100.0 * live["within20"] / copy["within20"] if copy["within20"] else 0.0
            print(f"  {f'{speed:,} px/s live list':<24} {figures_cell(live)}  (window start moved {live.get('rows_up')} rows)")
            print(f"  {f'{speed:,} px/s static copy':<24} {figures_cell(copy)}")
            print(f"  {'':<24} live/copy within 20 ms: {share:.0f} %; p95 live - copy: {live['p95'] - copy['p95']:+.1f} ms")
        for _ in range(400):
            state = s.execute(STATE)
            if state["last"] == ids[-1] and not state["newer"]:
                break
            shift(s, "bottom")

        # 4. 20 a second for 10 s at the bottom, through the service and the realtime server.
        s.execute(TO_BOTTOM)
        settle(s)
        watch(s)
        seen = []
        begin = time.monotonic()
        arrivals_sent = ARRIVALS_MS // ARRIVAL_EVERY_MS
        for i in range(arrivals_sent):
            call("POST", f"api/chat-groups/{GROUP}/messages", {"type": "text", "content": f"Arrival {i}"}, token=other)
            if i % 5 == 0:
                seen.append(s.execute(STATE)["rows"])
            time.sleep(max(0.0, begin + (i + 1) * ARRIVAL_EVERY_MS / 1000 - time.monotonic()))
        rate = arrivals_sent / (time.monotonic() - begin)
        last = call("POST", f"api/chat-groups/{GROUP}/messages", {"type": "text", "content": "The last arrival"}, token=other)
        wait_for(lambda: s.execute(STATE)["last"] == last["id"], timeout=30, what="the last arrival")
        settle(s)
        end = s.execute(STATE)
        gaps = take(s, "arrivals")
        arrivals = frame_figures(gaps)
        print(f"{rate:.1f} arrivals a second for {ARRIVALS_MS / 1000:.0f} s at the bottom: {min(seen)}..{max(seen + [end['rows']])} rows in the page, "
              f"{end['distance']:.0f} px from the bottom at the end; {gaps_line(gaps, idle)}")
        print(f"  {'arrivals':<24} {figures_cell(arrivals)}")
        print(f"  {'idle at the bottom':<24} {figures_cell(figures['idle'])}")
        print(f"  {'':<24} p95 arrivals - idle: {arrivals['p95'] - figures['idle']['p95']:+.1f} ms; "
              f"gaps over 50 ms beyond idle: {arrivals['over50'] - figures['idle']['over50']}")
        figures["arrivals"] = arrivals

        # The same on the static copy.
        s.execute(SHOW_COPY, True)
        settle(s)
        watch(s)
        s.execute_async(COPY_ARRIVALS, ARRIVALS_MS, ARRIVAL_EVERY_MS)
        settle(s)
        copy = frame_figures(take(s, "copy arrivals"))
        s.execute(SHOW_COPY, False)
        print(f"  {f'static copy, {1000 // ARRIVAL_EVERY_MS} rows/s':<24} {figures_cell(copy)}")
        print(f"  {'':<24} p95 copy - idle: {copy['p95'] - figures['idle']['p95']:+.1f} ms; "
              f"gaps over 50 ms beyond idle: {copy['over50'] - figures['idle']['over50']}")
        figures["copy arrivals"] = copy
        if os.environ.get("BENCH_JSON"):
            with open(os.environ["BENCH_JSON"], "w") as out:
                json.dump(figures, out, indent=1)
    finally:
        if s:
            s.close()
        home.cleanup()
        service.stop()


def moves_and_wheel(s, ids, oldest, loaded, idle):
    """1 and 2: newest to oldest and back a move at a time, then a steady wheel up."""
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


if __name__ == "__main__":
    main()
