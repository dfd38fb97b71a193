"""Start at login, restart in place and the signed self-update, called from the page.

The update tests run a copy of the program installed in a folder of the test's own, so
the build's program is never replaced. The copy runs under automation with the update
server and key of the test: the server is on loopback, the key pair is made here with
libsodium for the run and never stored.
"""
import base64
import ctypes
import ctypes.util
import hashlib
import http.server
import json
import os
import platform
import shutil
import subprocess
import threading
import time
import unittest
import struct
import zlib

from dbus_tray import panel, wait_for_item
from harness import (BOOTED, PATIENCE, PROGRAM_VERSION, DesktopTestCase, INVOKE, PROGRAM, alive,
                     cmdline, program_pid, wait_for)

MARKER = b"\nBRINDLEMOOR-TEST-BUILD 0.5.2\n"


# Listens to `event` and keeps what arrives in window.__events.
LISTEN = """
const [event] = arguments;
const done = arguments[arguments.length - 1];
window.__events = [];
Object.defineProperty(window, '__BRINDLEMOOR_IPC__', {configurable: true, value: {
  dispatch(message) { window.__events.push(JSON.parse(message).payload); }}});
fetch('ipc://localhost/' + encodeURIComponent('plugin:event|listen'), {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({event})})
  .then(r => r.text()).then(t => done(t), e => done('error ' + e));
"""


def windows_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Brindlemoor$"],
                           capture_output=True, text=True, timeout=10)
    return found.stdout.split()


def restarted(session, home, pid):
    """Restarts the program from the page; returns once the new image runs and shows its window.

    The new image is told by its single-instance socket, which it binds anew; the window
    is unmapped first, so the one that shows is the new image's.
    """
    sock = os.path.join(home.runtime, "app.brindlemoor.desktop.sock")
    def made(path):
        try:
            st = os.stat(path)
        except FileNotFoundError:
            return None
        return st.st_ino, st.st_ctime_ns

    before = made(sock)
    for window in windows_of(pid):
        subprocess.run(["xdotool", "windowunmap", window], timeout=10, check=True)
    wait_for(lambda: not windows_of(pid), what="the window to hide")
    session.execute_then_end("setTimeout(() => fetch('ipc://localhost/' + encodeURIComponent('plugin:process|restart'),"
                             " {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'}), 100);")
    wait_for(lambda: made(sock) not in (None, before),
             what="the restarted program's socket")
    wait_for(lambda: windows_of(pid), what="the restarted program's window")
    assert alive(pid)


def end(pid):
    if alive(pid):
        os.kill(pid, 15)
        wait_for(lambda: not alive(pid), what="the program to end")


class Sodium:
    """minisign keys and signatures through the system's libsodium."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
        assert self.lib.sodium_init() >= 0
        self.key_id = os.urandom(8)
        self.pk = ctypes.create_string_buffer(32)
        self.sk = ctypes.create_string_buffer(64)
        self.lib.crypto_sign_keypair(self.pk, self.sk)

    def _sign(self, message):
        signature = ctypes.create_string_buffer(64)
        self.lib.crypto_sign_detached(signature, None, message, ctypes.c_ulonglong(len(message)), self.sk)
        return signature.raw

    def public_key_setting(self):
        text = (f"untrusted comment: minisign public key {self.key_id[::-1].hex().upper()}\n" +
                base64.b64encode(b"Ed" + self.key_id + self.pk.raw).decode() + "\n")
        return base64.b64encode(text.encode()).decode()

    def signature_setting(self, build, trusted="timestamp:1765000000\tfile:brindlemoor-0.5.2\tversion:0.5.2"):
        digest = hashlib.blake2b(build, digest_size=64).digest()
        signature = self._sign(digest)
        global_signature = self._sign(signature + trusted.encode())
        text = ("untrusted comment: signature from minisign secret key\n" +
                base64.b64encode(b"ED" + self.key_id + signature).decode() + "\n" +
                f"trusted comment: {trusted}\n" + base64.b64encode(global_signature).decode() + "\n")
        return base64.b64encode(text.encode()).decode()


class UpdateServer:
    """Serves `files` (name to bytes) on a loopback port."""

    def __init__(self):
        self.files = {}
        files = self.files

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path.lstrip("/"))
                if body is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class SystemServicesCase(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.bus, self.watcher = panel(self)

    def invoke(self, session, command, args=None):
        return session.execute_async(INVOKE, command, args or {})

    def booted_session(self, binary=None, env=None, args=()):
        s = self.session(*args, program=binary, env=env)
        s.wait_script(BOOTED, what="the page")
        return s


class StartAtLogin(SystemServicesCase):
    def test_the_entry_starts_the_program_hidden_from_a_path_with_odd_characters(self):
        # GIO looks for the program before expanding "%%", so "%" is left to the unit test.
        folder = os.path.join(self.home.root, 'my "apps" $HOME `id`')
        os.makedirs(folder)
        program = os.path.join(folder, "brindlemoor")
        shutil.copy2(PROGRAM, program)
        entry = os.path.join(self.home.config, "autostart", "app.brindlemoor.desktop.desktop")

        s = self.booted_session(program)
        self.assertEqual(self.invoke(s, "plugin:autostart|is_enabled"), {"value": False})
        self.assertEqual(self.invoke(s, "plugin:autostart|enable"), {"value": None})
        self.assertEqual(self.invoke(s, "plugin:autostart|is_enabled"), {"value": True})
        end(program_pid(self.home, program))

        # The desktop's own launcher reads the entry as a session would at login.
        from gi.repository import Gio, GLib
        info = Gio.DesktopAppInfo.new_from_filename(entry)
        self.assertIsNotNone(info, "the entry is a valid desktop entry")
        context = Gio.AppLaunchContext()
        for key, value in self.home.env().items():
            context.setenv(key, value)
        started = []
        info.launch_uris_as_manager([], context, GLib.SpawnFlags.SEARCH_PATH, None, None,
                                    lambda _info, pid, *_: started.append(pid), None)
        self.assertEqual(len(started), 1)
        pid = started[0]
        self.addCleanup(end, pid)
        # GIO may start it through its launch helper, which then becomes the program.
        wait_for(lambda: cmdline(pid) == [program, "--hidden"], what="the program itself to run, with --hidden")
        wait_for_item(self.watcher)
        time.sleep(1.0)
        self.assertEqual(windows_of(pid), [], "a start at login stays in the tray")

        end(pid)
        s = self.booted_session(program)
        self.assertEqual(self.invoke(s, "plugin:autostart|disable"), {"value": None})
        self.assertEqual(self.invoke(s, "plugin:autostart|is_enabled"), {"value": False})
        self.assertFalse(os.path.exists(entry))


# Calls a command with a bytes body and named values beside it.
INVOKE_BYTES = """
const [command, bytes, args] = arguments;
const done = arguments[arguments.length - 1];
fetch('ipc://localhost/' + encodeURIComponent(command), {method: 'POST', body: new Uint8Array(bytes),
  headers: {'Content-Type': 'application/octet-stream', 'Brindlemoor-Args': encodeURIComponent(JSON.stringify(args))}})
  .then(r => r.text().then(t => done(r.ok ? {value: JSON.parse(t)} : {error: t})),
        e => done({error: 'fetch failed: ' + e}));
"""


def png_claiming(width, height):
    """A PNG whose header announces a size; it holds no pixels at all."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IEND", b"")


class SaveAndCopy(SystemServicesCase):
    def test_only_the_path_picked_in_the_save_dialog_is_written(self):
        s = self.booted_session()
        folder = os.path.join(self.home.root, "saved")
        os.makedirs(folder)
        target = os.path.join(folder, "photo.png")
        s.execute("window.__picked = undefined; fetch('ipc://localhost/' + encodeURIComponent('plugin:dialog|save'),"
                  " {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(arguments[0])})"
                  ".then(r => r.text()).then(t => window.__picked = t);",
                  {"options": {"defaultPath": target, "filters": [{"name": "Image", "extensions": ["png"]}]}})
        dialog = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Save$"],
                                                 capture_output=True, text=True, timeout=10).stdout.split(),
                          what="the save dialog")[0]
        self.assertEqual(self.invoke(s, "plugin:autostart|is_enabled"), {"value": False}, "the page still answers")
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], timeout=10, check=True)
        subprocess.run(["xdotool", "key", "Return"], timeout=10, check=True)
        picked = s.wait_script("return window.__picked", what="the dialog's answer")
        self.assertEqual(json.loads(picked), target)

        self.assertEqual(s.execute_async(INVOKE_BYTES, "plugin:fs|write_file", list(b"\x89PNG saved"),
                                         {"path": target}), {"value": None})
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"\x89PNG saved")
        other = os.path.join(folder, "other.png")
        for path in (other, os.path.join(folder, "..", "saved", "photo.png"), "saved/photo.png"):
            with self.subTest(path):
                answer = s.execute_async(INVOKE_BYTES, "plugin:fs|write_file", list(b"evil"), {"path": path})
                self.assertTrue(answer.get("error", "").startswith(f"Not allowed to write {path}: "), answer)
        self.assertEqual(sorted(os.listdir(folder)), ["photo.png"])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"\x89PNG saved")

    def test_a_picture_reaches_the_clipboard_and_a_huge_one_is_refused_unread(self):
        s = self.booted_session()
        pixels = [255, 0, 0, 255, 0, 0, 255, 255]
        image = s.execute_async(INVOKE_BYTES, "plugin:image|new", pixels, {"width": 2, "height": 1})
        self.assertIsInstance(image.get("value"), int, image)
        self.assertEqual(self.invoke(s, "plugin:clipboard-manager|write_image", {"image": image["value"]}),
                         {"value": None})
        import gi
        gi.require_version("Gtk", "3.0")
        gi.require_version("Gdk", "3.0")
        from gi.repository import Gdk, Gtk
        copied = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_image()
        self.assertIsNotNone(copied, "a picture on the clipboard")
        self.assertEqual((copied.get_width(), copied.get_height()), (2, 1))
        row = copied.get_pixels()
        self.assertEqual(list(row[:3]) + list(row[copied.get_n_channels():copied.get_n_channels() + 3]),
                         [255, 0, 0, 0, 0, 255])

        huge = s.execute_async(INVOKE_BYTES, "plugin:image|from_bytes", list(png_claiming(100000, 100000)), {})
        self.assertEqual(huge, {"error": "the image is not a PNG of at most 8192 x 8192 pixels"})
        wrong = s.execute_async(INVOKE_BYTES, "plugin:image|new", pixels, {"width": 3, "height": 1})
        self.assertTrue(wrong.get("error", "").startswith("the pixels do not match the size"), wrong)


class Restart(SystemServicesCase):
    def test_restart_brings_the_program_back_with_its_window_holding_the_lock(self):
        # Started hidden in the tray, as at login: a restart still brings the window.
        s = self.booted_session(args=("--hidden",))
        pid = program_pid(self.home)
        self.addCleanup(end, pid)
        self.assertEqual(cmdline(pid), [PROGRAM, "--automation", "--hidden"])
        wait_for_item(self.watcher)
        self.assertEqual(windows_of(pid), [])
        restarted(s, self.home, pid)
        self.assertEqual(cmdline(pid), [PROGRAM, "--automation"])
        # The restarted copy holds the lock: another start hands over and ends at once.
        second = subprocess.run([PROGRAM], env=self.home.env(), capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertTrue(alive(pid))


class SelfUpdate(SystemServicesCase):
    def setUp(self):
        super().setUp()
        self.sodium = Sodium()
        self.server = UpdateServer()
        self.addCleanup(self.server.stop)
        self.installed = os.path.join(self.home.root, "app", "brindlemoor")
        os.makedirs(os.path.dirname(self.installed))
        shutil.copy2(PROGRAM, self.installed)
        with open(self.installed, "rb") as f:
            self.old_build = f.read()
        self.new_build = self.old_build + MARKER
        self.manifest_name = "desktop/latest.json"

    def booted_session(self, binary=None, env=None, args=()):
        return super().booted_session(binary, {
            "BRINDLEMOOR_TEST_UPDATER_ENDPOINT": self.server.url(self.manifest_name),
            "BRINDLEMOOR_TEST_UPDATER_PUBKEY": self.sodium.public_key_setting(),
        }, args)

    def offer(self, build, signed_build=None, signer=None, trusted=None):
        self.server.files["brindlemoor-0.5.2"] = build
        signer = signer or self.sodium
        signature = (signer.signature_setting(signed_build or build, trusted) if trusted is not None
                     else signer.signature_setting(signed_build or build))
        self.server.files[self.manifest_name] = json.dumps({
            "version": "0.5.2",
            "notes": "Test build",
            "pub_date": "2026-12-01T00:00:00Z",
            "platforms": {f"linux-{platform.machine()}": {
                "url": self.server.url("brindlemoor-0.5.2"),
                "signature": signature}},
        }).encode()

    def check(self, s):
        answer = self.invoke(s, "plugin:updater|check")
        self.assertIn("value", answer, answer)
        self.assertEqual(answer["value"]["version"], "0.5.2")
        self.assertEqual(answer["value"]["currentVersion"], PROGRAM_VERSION)
        return answer["value"]["rid"]

    def test_a_signed_update_is_downloaded_with_progress_installed_and_restarted_into(self):
        self.offer(self.new_build)
        s = self.booted_session(self.installed)
        pid = program_pid(self.home, self.installed)
        self.addCleanup(end, pid)
        rid = self.check(s)
        channel = "updater://download/test"
        self.assertTrue(s.execute_async(LISTEN, channel).isdigit())
        answer = self.invoke(s, "plugin:updater|download_and_install", {"rid": rid, "onEvent": channel})
        self.assertEqual(answer, {"value": None})
        events = s.wait_script("const e = window.__events; return e.length && e[e.length - 1].event === 'Finished'"
                               " ? e : null", what="the download's events")
        self.assertEqual(events[0], {"event": "Started", "data": {"contentLength": len(self.new_build)}})
        self.assertEqual(events[-1], {"event": "Finished"})
        progress = events[1:-1]
        self.assertTrue(progress and all(e["event"] == "Progress" for e in progress), events[:5])
        self.assertEqual(sum(e["data"]["chunkLength"] for e in progress), len(self.new_build))
        with open(self.installed, "rb") as f:
            self.assertEqual(f.read(), self.new_build)
        self.assertEqual(os.stat(self.installed).st_mode & 0o777, 0o755)
        self.assertEqual(os.listdir(os.path.dirname(self.installed)), ["brindlemoor"])

        restarted(s, self.home, pid)
        # The same process now runs the installed file, which is the new build, started as
        # a member starts it: no driver may control it.
        self.assertEqual(os.readlink(f"/proc/{pid}/exe"), self.installed)
        self.assertEqual(cmdline(pid), [self.installed])
        with open(f"/proc/{pid}/exe", "rb") as f:
            self.assertTrue(f.read().endswith(MARKER))

    def test_a_tampered_or_foreign_update_is_refused_and_the_program_kept(self):
        tampered = bytearray(self.new_build)
        tampered[len(tampered) // 2] ^= 0x01
        s = self.booted_session(self.installed)
        self.addCleanup(end, program_pid(self.home, self.installed))
        cases = [
            ("altered", bytes(tampered), self.new_build, None, None, "the update does not match its signature"),
            ("cut short", self.new_build[:-100], self.new_build, None, None,
             "the update does not match its signature"),
            ("signed by another key", self.new_build, None, Sodium(), None, "the update was signed by another key"),
            # An older signed build offered under the newer number.
            ("signed for another version", self.new_build, None, None,
             "timestamp:1765000000\tfile:brindlemoor-0.5.0\tversion:0.5.0",
             "the signature is for version 0.5.0, not 0.5.2"),
            ("signed without a version", self.new_build, None, None, "timestamp:1765000000\tfile:brindlemoor",
             "the signature does not name the version it is for"),
        ]
        for what, served, signed, signer, trusted, refusal in cases:
            with self.subTest(what):
                self.offer(served, signed, signer, trusted)
                rid = self.check(s)
                answer = self.invoke(s, "plugin:updater|download_and_install", {"rid": rid})
                self.assertEqual(answer, {"error": refusal})
                install = self.invoke(s, "plugin:updater|install", {"rid": rid})
                self.assertEqual(install, {"error": "the update has not been downloaded"})
        with open(self.installed, "rb") as f:
            self.assertEqual(f.read(), self.old_build)


if __name__ == "__main__":
    unittest.main()
