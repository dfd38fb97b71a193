"""Drives the real program under Xvfb for the desktop tests.

Every test gets a fresh home (configuration, data and runtime folders), starts the
program itself or through WebKitWebDriver, and talks only to loopback. Every wait
has a time-out.
"""
import atexit
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

PROGRAM = os.environ.get("BRINDLEMOOR_PROGRAM", "")
REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The one file the program's version is written in, for both of its builds.
VERSION_FILE = os.path.join(REPO, "config", "version.json")
with open(VERSION_FILE) as f:
    PROGRAM_VERSION = json.load(f)["version"]

# True once the page's own script has started the web UI.
BOOTED = "return document.documentElement.dataset.booted === '1'"

# Calls a command through the page's own channel and answers {value} or {error}.
INVOKE = """
const [command, args] = arguments;
const done = arguments[arguments.length - 1];
fetch('ipc://localhost/' + encodeURIComponent(command), {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)})
  .then(r => r.text().then(t => done(r.ok ? {value: JSON.parse(t)} : {error: t})),
        e => done({error: 'fetch failed: ' + e}));
"""
IDENTIFIER = "app.brindlemoor.desktop"

# Where the page is inside the program's origin.
ADDRESS = "return location.pathname + location.search"
# True once the page shows the frame of a signed-in member.
SIGNED_IN_FRAME = "return document.querySelector('nav[aria-label=\"Primary\"]') !== null"
# Types into a field the way a keyboard would, so that the page's own state follows.
FILL_INPUT = """
const [selector, value] = arguments;
const field = document.querySelector(selector);
if (!field) return false;
const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, value);
field.dispatchEvent(new Event('input', {bubbles: true}));
return true;
"""
# Registers a listener for `event` through the channel and records in window.__received
# what the shell delivers to this document; answers the listener's id.
LISTEN = """
const [event] = arguments;
const done = arguments[arguments.length - 1];
window.__received = window.__received || [];
Object.defineProperty(window, '__BRINDLEMOOR_IPC__', {configurable: true, value: {
  dispatch(message) { window.__received.push(JSON.parse(message)); }}});
fetch('ipc://localhost/' + encodeURIComponent('plugin:event|listen'), {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({event})})
  .then(r => r.text()).then(t => done(JSON.parse(t)), e => done('error ' + e));
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Waits end as soon as their condition holds; the generous default leaves room for
# a small machine running the desktop and browser tests side by side.
PATIENCE = 60.0


def wait_for(predicate, timeout=PATIENCE, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


class TestOutput:
    """Where the processes of a test run write their output: one folder per test, and the
    processes that tests share (the local service) beside them. A test that fails keeps its
    folder for the next reader and tells where it is; a run in which nothing failed leaves
    nothing behind. CMake names the folder of each test file, under build/logs."""

    def __init__(self):
        self.root = None
        self.test = None
        self.kept = False
        self.counts = {}

    def _root(self):
        if self.root is None:
            named = os.environ.get("BRINDLEMOOR_TEST_LOGS")
            if named:
                # What an earlier run of the same tests left would only mislead.
                shutil.rmtree(named, ignore_errors=True)
                os.makedirs(named)
                self.root = named
            else:
                self.root = tempfile.mkdtemp(prefix="bm-logs-")
            atexit.register(self._at_exit)
        return self.root

    @property
    def folder(self):
        """The running test's folder, else the shared one."""
        return self._root() if self.test is None else os.path.join(self._root(), self.test)

    def file(self, name):
        """A new file, open for writing, for the output of one process called `name`."""
        folder = self.folder
        os.makedirs(folder, exist_ok=True)
        key = (folder, name)
        self.counts[key] = self.counts.get(key, 0) + 1
        return open(os.path.join(folder, f"{name}-{self.counts[key]}.log"), "wb")

    def begin(self, test):
        self.test = test

    def end(self, failed):
        folder = self.folder
        self.test = None
        if not failed:
            shutil.rmtree(folder, ignore_errors=True)
            return
        self.kept = True
        # The shared logs lie beside the test's own; the last lines of each say most.
        logs = [os.path.join(folder, n) for n in sorted(os.listdir(folder))] if os.path.isdir(folder) else []
        logs += [os.path.join(self.root, n) for n in sorted(os.listdir(self.root)) if n.endswith(".log")]
        print(f"\nthe output of the processes of the failed test is kept in {folder}", file=sys.stderr)
        for path in logs:
            with open(path, "rb") as f:
                tail = f.read().decode(errors="replace").splitlines()[-25:]
            print(f"--- {os.path.relpath(path, self.root)} (last {len(tail)} lines)", file=sys.stderr)
            for line in tail:
                print(f"    {line}", file=sys.stderr)

    def _at_exit(self):
        if not self.kept:
            shutil.rmtree(self.root, ignore_errors=True)


OUTPUT = TestOutput()


class Home:
    """A private home for one run of the program (or several, to test what persists)."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="bm-home-")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        self.cache = os.path.join(self.root, "cache")
        self.runtime = os.path.join(self.root, "runtime")
        for d in (self.config, self.data, self.cache, self.runtime):
            os.makedirs(d, mode=0o700)

    @property
    def app_dir(self):
        return os.path.join(self.config, IDENTIFIER)

    def env(self, **extra):
        env = dict(os.environ)
        # Dates and numbers on the page read alike on every machine.
        for name in ("LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANGUAGE"):
            env.pop(name, None)
        env.update(
            TZ="UTC",
            LANG="C.UTF-8",
        )
        env.update(
            HOME=self.root,
            XDG_CONFIG_HOME=self.config,
            XDG_DATA_HOME=self.data,
            XDG_CACHE_HOME=self.cache,
            XDG_RUNTIME_DIR=self.runtime,
            # Software rendering keeps Xvfb runs alike on every machine.
            WEBKIT_DISABLE_COMPOSITING_MODE="1",
            LIBGL_ALWAYS_SOFTWARE="1",
        )
        env.update(extra)
        return env

    def handle_links(self, mime_types, command):
        """Makes a script of this home the desktop's default handler of `mime_types`, so that
        what the program hands on reaches the test and never a browser: `command` runs in
        sh with the address as $1."""
        script = os.path.join(self.root, "record-link")
        with open(script, "w") as f:
            f.write(f"#!/bin/sh\n{command}\n")
        os.chmod(script, 0o755)
        apps = os.path.join(self.data, "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "recorder.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                    f"Exec={script} %u\nMimeType={';'.join(mime_types)};\nNoDisplay=true\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(f"{m}=recorder.desktop\n" for m in mime_types))

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class WebDriverError(Exception):
    pass


# A new session starts the program. On a busy machine its start (linking WebKit and its
# libraries, mostly) waits for a processor most of the time: a start of well over 20 s was seen.
SESSION_PATIENCE = 60.0
# What one WebDriver command may take, beyond the driver's own limits on scripts (30 s).
COMMAND_PATIENCE = 60.0


class SessionNotMade(Exception):
    """The driver did not answer the new-session request in time, while the program it
    started was still running."""


class Session:
    """A minimal W3C WebDriver client for WebKitWebDriver driving our own program
    (`program`, else the one this run names), with more variables `env` for it.

    A session the driver does not make in time is asked for once more, after the program it
    had started is ended; a program that ends before its session is made fails the test at
    once, as does a second request left unanswered."""

    def __init__(self, home, args=(), timeout=SESSION_PATIENCE, program=None, env=None):
        self.home = home
        caps = {
            "capabilities": {
                "alwaysMatch": {
                    "webkitgtk:browserOptions": {"binary": program or PROGRAM, "args": ["--automation", *args]},
                }
            }
        }
        for attempt in (1, 2):
            self._start_driver(env)
            try:
                self.id = self._new_session(caps, timeout)["sessionId"]
                return
            except SessionNotMade as late:
                self._stop_driver()
                if attempt == 2:
                    raise AssertionError(f"{late}, at the second request too") from None
                print(f"\n{late}: ended it, asking the driver once more", file=sys.stderr)
            except BaseException:
                self._stop_driver()
                raise

    def _start_driver(self, env):
        self.port = free_port()
        # The program that the driver starts writes to the driver's output.
        with OUTPUT.file("webdriver") as log:
            self.driver = subprocess.Popen(
                ["WebKitWebDriver", f"--port={self.port}"],
                env=self.home.env(**(env or {})),
                stdout=log,
                stderr=subprocess.STDOUT,
            )
        self.base = f"http://127.0.0.1:{self.port}"
        wait_for(self._driver_ready, what="the web driver")

    def _new_session(self, caps, timeout):
        """The driver's answer; the program it starts is watched meanwhile."""
        answer = {}

        def ask():
            try:
                # The request is bounded by the watch below; this only keeps the thread finite.
                answer["value"] = self._call("POST", "/session", caps, timeout=timeout + COMMAND_PATIENCE)
            except BaseException as e:
                answer["error"] = e
        asking = threading.Thread(target=ask, daemon=True)
        asking.start()
        deadline = time.monotonic() + timeout
        started = None
        while asking.is_alive() and time.monotonic() < deadline:
            running = self._program()
            if running is not None:
                started = running
            elif started is not None:
                # The driver waits on for a program that is gone: its end is the program's failure.
                asking.join(1.0)
                if not asking.is_alive():
                    break
                raise AssertionError(f"the program (pid {started}) ended before its session was made; "
                                     "its output is in the driver's log")
            asking.join(0.25)
        if "value" in answer:
            return answer["value"]
        if "error" in answer:
            raise answer["error"]
        if started is None:
            raise AssertionError(f"the web driver made no session within {timeout:.0f} s, and no program it "
                                 "started was seen running; its output is in the driver's log")
        state = start_state(started)
        end_process(started)
        raise SessionNotMade(f"the web driver did not make its session within {timeout:.0f} s; "
                             f"the program it started (pid {started}) {state}")

    def _program(self):
        """The program that the driver started (its only child), while it runs."""
        return next((pid for pid in children(self.driver.pid) if alive(pid)), None)

    def _driver_ready(self):
        try:
            with urllib.request.urlopen(self.base + "/status", timeout=1) as r:
                return json.load(r)["value"].get("ready", True)
        except (OSError, ValueError, KeyError):
            return False

    def _call(self, method, path, body=None, timeout=COMMAND_PATIENCE):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method)
        request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=timeout) as r:
                return json.load(r)["value"]
        except urllib.error.HTTPError as e:
            raise WebDriverError(e.read().decode(errors="replace")) from None
        except TimeoutError:
            # A command left unanswered: where the program and its web processes were
            # at that moment is what the next reader needs.
            program = self._program()
            kept = keep_stacks(program) if program is not None else "no program was running"
            raise TimeoutError(f"the driver did not answer {method} {path} within {timeout:.0f} s; {kept}") from None

    def execute(self, script, *args):
        return self._call("POST", f"/session/{self.id}/execute/sync", {"script": script, "args": list(args)})

    def execute_then_end(self, script, *args):
        """Runs a script that makes the program end (quit, restart) a moment later, and answers
        what the script answered, or None when its answer was lost: on a busy machine the
        program can end before the driver has handed the answer back, and the driver then says
        "unknown error" with no message. Any other error is raised. The caller's waits after it
        show whether the program ended as it should."""
        try:
            return self.execute(script, *args)
        except WebDriverError as e:
            try:
                said = json.loads(str(e))["value"]
            except (ValueError, KeyError, TypeError):
                raise e from None
            if said.get("error") == "unknown error" and not said.get("message"):
                return None
            raise

    def execute_async(self, script, *args):
        return self._call("POST", f"/session/{self.id}/execute/async", {"script": script, "args": list(args)})

    def url(self):
        return self._call("GET", f"/session/{self.id}/url")

    def navigate(self, url, timeout=COMMAND_PATIENCE):
        return self._call("POST", f"/session/{self.id}/url", {"url": url}, timeout=timeout)

    def window_rect(self):
        return self._call("GET", f"/session/{self.id}/window/rect")

    def set_window_rect(self, **rect):
        return self._call("POST", f"/session/{self.id}/window/rect", rect)

    def set_script_timeout(self, milliseconds):
        self._call("POST", f"/session/{self.id}/timeouts", {"script": milliseconds})

    def click(self, selector):
        """Clicks the element as a member's pointer would: the page's audio may start only
        from such a click, not from one its script makes."""
        found = self._call("POST", f"/session/{self.id}/element", {"using": "css selector", "value": selector})
        self._call("POST", f"/session/{self.id}/element/{next(iter(found.values()))}/click", {})

    def pointer_to(self, selector):
        """Moves the pointer over the element's centre, as a member's mouse would (hover)."""
        found = self._call("POST", f"/session/{self.id}/element", {"using": "css selector", "value": selector})
        origin = {"element-6066-11e4-a52e-4f735466cecf": next(iter(found.values()))}
        self._call("POST", f"/session/{self.id}/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "duration": 0, "origin": origin, "x": 0, "y": 0}]}]})

    def press_drag(self, start, end):
        """Presses the mouse's first button at `start` and lets go at `end` (viewport
        points), moving there in a few steps, as a member's hand would."""
        (x0, y0), (x1, y1) = start, end
        moves = [{"type": "pointerMove", "duration": 20, "origin": "viewport",
                  "x": round(x0 + (x1 - x0) * i / 4), "y": round(y0 + (y1 - y0) * i / 4)} for i in range(1, 5)]
        self._call("POST", f"/session/{self.id}/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "duration": 0, "origin": "viewport", "x": round(x0), "y": round(y0)},
                        {"type": "pointerDown", "button": 0}, *moves, {"type": "pointerUp", "button": 0}]}]})

    def press_key(self, key):
        """Presses and releases one key (a WebDriver key code such as "\ue004" for Tab)."""
        self._call("POST", f"/session/{self.id}/actions", {"actions": [{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})

    def screenshot_png(self):
        import base64
        return base64.b64decode(self._call("GET", f"/session/{self.id}/screenshot"))

    def wait_script(self, script, timeout=PATIENCE, what=None):
        return wait_for(lambda: self.execute(script), timeout=timeout, what=what or script)

    def close(self):
        try:
            self._call("DELETE", f"/session/{self.id}", timeout=10)
        except Exception:
            pass
        self._stop_driver()

    def _stop_driver(self):
        self.driver.terminate()
        try:
            self.driver.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.driver.kill()
            self.driver.wait(timeout=5)


def start_program(home, *args, env=None, stderr=None):
    """The program, started with `args`; its output goes to the test's log (named by the
    process's `output`) unless `stderr` (subprocess.PIPE, for a test that reads it) says
    otherwise."""
    if stderr is not None:
        return subprocess.Popen([PROGRAM, *args], env=home.env(**(env or {})), stdout=subprocess.DEVNULL,
                                stderr=stderr)
    with OUTPUT.file("program") as log:
        process = subprocess.Popen([PROGRAM, *args], env=home.env(**(env or {})), stdout=log,
                                   stderr=subprocess.STDOUT)
    process.output = log.name
    return process


def printed(process):
    """What a program started by `start_program` has printed so far."""
    with open(process.output, "rb") as f:
        return f.read()


def stop(process, timeout=5.0):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=timeout)


def alive(pid):
    """Whether the process runs (a zombie does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    # Reaped before the open, or between the open and the read (the read then fails with ESRCH).
    except (FileNotFoundError, ProcessLookupError):
        return False


def children(pid):
    """The process ids of the children of `pid`."""
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(child) for child in f.read().split()]
    except OSError:
        pass
    return found


def thread_state(pid):
    """A main thread's state, its time on a processor and waiting for one: a thread held
    up by load waits for a processor most of the time; one that hangs sleeps."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(f"/proc/{pid}/wchan") as f:
            wchan = f.read().strip()
        with open(f"/proc/{pid}/schedstat") as f:
            on_cpu, waiting = (int(n) / 1e9 for n in f.read().split()[:2])
    except OSError:
        return None
    doing = "running or runnable" if state == "R" else f"in state {state} at {wchan or '?'}"
    return f"main thread {doing}, {on_cpu:.1f} s on a processor and {waiting:.1f} s waiting for one"


def start_state(pid):
    """How far a starting program got, and why not further: its main thread's state, and
    whether it had opened the port its driver connects to."""
    state = thread_state(pid)
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            server = next((v.split(b"=", 1)[1] for v in f.read().split(b"\0")
                           if v.startswith(b"WEBKIT_INSPECTOR_SERVER=")), b"")
    except OSError:
        state = None
    if state is None:
        return "had ended"
    port = server.rsplit(b":", 1)[-1].decode()
    listening = False
    if port.isdigit():
        with open("/proc/net/tcp") as f:
            # Local address 127.0.0.1:port in the state LISTEN (0A).
            listening = any(f"0100007F:{int(port):04X} 00000000:0000 0A" in line for line in f)
    return f"had its {state}, and had {'' if listening else 'not yet '}opened the port its driver connects to"


def process_tree(pid):
    """`pid` and all its descendants."""
    found, i = [pid], 0
    while i < len(found):
        found += children(found[i])
        i += 1
    return found


def keep_stacks(pid):
    """Writes every thread's stack of `pid` and its descendants (the web and network
    processes) to the test's output, with each thread's state; says where."""
    with OUTPUT.file("stacks") as out:
        for proc in process_tree(pid):
            try:
                with open(f"/proc/{proc}/cmdline", "rb") as f:
                    name = f.read().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            out.write(f"=== {proc} {name}: {thread_state(proc) or 'ended'}\n".encode())
            try:
                gdb = subprocess.run(["gdb", "-q", "-batch", "-nx", "-p", str(proc), "-ex", "thread apply all bt"],
                                     capture_output=True, timeout=120)
                out.write(gdb.stdout + gdb.stderr)
            except (OSError, subprocess.TimeoutExpired) as e:
                out.write(f"no stacks: {e}\n".encode())
        return f"the stacks of the program's processes are in {out.name}"


def end_process(pid, timeout=10.0):
    """Ends one process by its id, asking first."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        try:
            wait_for(lambda: not alive(pid), timeout=timeout, what=f"process {pid} to end")
            return
        except AssertionError:
            continue


def cmdline(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return [part.decode() for part in f.read().split(b"\0")[:-1]]


def of_home(home):
    """The processes that run with this test's home."""
    mark = f"HOME={home.root}".encode()
    found = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and alive(int(entry)):
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if mark in f.read().split(b"\0"):
                        found.append(int(entry))
        except OSError:
            continue
    return found


def program_pid(home, binary=PROGRAM):
    """The running `binary` started for this test: tests run side by side, so it is told
    apart from their copies by its home."""
    binary = os.path.realpath(binary)

    def find():
        for pid in of_home(home):
            try:
                if os.readlink(f"/proc/{pid}/exe") == binary:
                    return pid
            except OSError:
                continue
        return None
    return wait_for(find, what=f"the process of {binary}")


def mapped_windows(pid):
    """The program's windows that the X server shows (a hidden window is unmapped)."""
    found = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "Brindlemoor"],
        capture_output=True, text=True, timeout=10,
    )
    return [w for w in found.stdout.split() if w]


class DesktopTestCase(unittest.TestCase):
    def run(self, result=None):
        if result is None:
            return super().run(result)
        failures = len(result.failures) + len(result.errors)
        OUTPUT.begin(f"{type(self).__name__}.{self._testMethodName}")
        try:
            return super().run(result)
        finally:
            OUTPUT.end(failed=len(result.failures) + len(result.errors) > failures)

    def setUp(self):
        if not PROGRAM or not os.access(PROGRAM, os.X_OK):
            self.fail("BRINDLEMOOR_PROGRAM must name the built program")
        self.home = Home()
        self.addCleanup(self.home.cleanup)

    def session(self, *args, program=None, env=None):
        s = Session(self.home, args, program=program, env=env)
        self.addCleanup(s.close)
        return s
