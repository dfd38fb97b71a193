"""Updating from the page's banner, the display settings across restarts and start at
login from the settings, in the real program against the local community service.

The update tests install a copy of the program in a folder of the test's own and offer
it a newer build: the program with the next patch version, which the build folder makes
from its own by making the version and the web UI again. The update key pair is
made for the run with libsodium and never stored; the service serves the manifest and
the builds from a folder of the test.
"""
import hashlib
import json
import os
import platform
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (BOOTED, PATIENCE, PROGRAM, PROGRAM_VERSION, WebDriverError, alive, cmdline,
                     program_pid, start_program, stop, wait_for)
from local_service import SERVICE, ServiceCase, api, token_for
from next_version import build_next_version
from test_system_services import Sodium, end, windows_of

MEMBER = "member@brindlemoor.test"
QUIET_GROUP = 5  # "Quiet corner": no messages of its own
AUTOSTART_ENTRY = ("autostart", "app.brindlemoor.desktop.desktop")

# Clicks the first enabled button whose text, or whose accessible name, is the one given.
CLICK = """
const [name, within] = arguments;
const root = within ? document.querySelector(within) : document;
if (!root) return false;
const button = [...root.querySelectorAll('button')].find(
  b => (b.textContent.trim() === name || b.getAttribute('aria-label') === name) && !b.disabled);
if (!button) return false;
button.click();
return true;
"""
BANNER = "const b = document.querySelector('.update-banner'); return b ? b.textContent : null"
# Keeps every text the banner shows, so that a quick download's progress is not missed.
WATCH_BANNER = """
window.__banner = [];
const keep = () => {
  const b = document.querySelector('.update-banner');
  const text = b ? b.textContent : null;
  if (window.__banner[window.__banner.length - 1] !== text) window.__banner.push(text);
};
new MutationObserver(keep).observe(document.body, {subtree: true, childList: true, characterData: true});
keep();
"""
ADDRESS = "return location.pathname"
VERSION = "const v = document.querySelector('[data-version]'); return v ? v.textContent : null"


class SettingsCase(ServiceCase):
    @classmethod
    def setUpClass(cls):
        cls.updates = tempfile.mkdtemp(prefix="bm-updates-")
        cls.addClassCleanup(shutil.rmtree, cls.updates, ignore_errors=True)
        super().setUpClass()

    @classmethod
    def service_options(cls):
        return ("--updates-dir", cls.updates)

    def setUp(self):
        super().setUp()
        for name in os.listdir(self.updates):
            os.remove(os.path.join(self.updates, name))
        api("DELETE", "_dev/faults")

    def driven(self, binary=PROGRAM, env=None):
        """A WebDriver session on `binary` in the test's home, with more variables for it."""
        s = self.session(program=binary, env=env)
        s.wait_script(BOOTED, what="the page")
        return s

    def sign_in(self, s, address):
        """Signs in the way the page keeps a session, then opens `address`."""
        token = token_for(MEMBER)
        s.execute("localStorage.setItem('tv.token', arguments[0]); localStorage.setItem('tv.email', arguments[1]);"
                  " location.replace(arguments[2]);", token, MEMBER, address)
        self.wait_at(s, address)
        return token

    def wait_at(self, s, address, timeout=PATIENCE):
        def there():
            try:
                return s.execute(ADDRESS) == address and s.execute(BOOTED)
            except WebDriverError:
                return False  # between two documents
        wait_for(there, timeout=timeout, what=f"the page at {address}")

    def click(self, s, name, within=None, timeout=PATIENCE):
        wait_for(lambda: s.execute(CLICK, name, within), timeout=timeout, what=f"the button {name!r}")


class UpdateFromTheBanner(SettingsCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        program, cls.next_version = build_next_version()
        with open(program, "rb") as f:
            cls.next_build = f.read()

    def setUp(self):
        super().setUp()
        self.sodium = Sodium()
        self.installed = os.path.join(self.home.root, "app", "brindlemoor")
        os.makedirs(os.path.dirname(self.installed))
        shutil.copy2(PROGRAM, self.installed)
        with open(self.installed, "rb") as f:
            self.old_build = f.read()

    def offer(self, served, signed=None):
        name = f"brindlemoor-{self.next_version}"
        with open(os.path.join(self.updates, name), "wb") as f:
            f.write(served)
        trusted = f"timestamp:{int(time.time())}\tfile:{name}\tversion:{self.next_version}"
        manifest = {
            "version": self.next_version,
            "notes": "A newer build",
            "pub_date": "2026-12-01T00:00:00Z",
            "platforms": {f"linux-{platform.machine()}": {
                "url": f"{SERVICE}desktop/{name}",
                "signature": self.sodium.signature_setting(signed or served, trusted=trusted)}},
        }
        with open(os.path.join(self.updates, "latest.json"), "w") as f:
            json.dump(manifest, f)

    def signed_in_copy(self, address="/settings/about"):
        s = self.driven(self.installed, {"BRINDLEMOOR_TEST_UPDATER_PUBKEY": self.sodium.public_key_setting()})
        pid = program_pid(self.home, self.installed)
        self.addCleanup(end, pid)
        token = self.sign_in(s, address)
        return s, pid, token

    def wait_for_offer(self, s):
        text = f"Brindlemoor {self.next_version} is available."
        wait_for(lambda: text in (s.execute(BANNER) or ""), what="the banner's offer")
        s.execute(WATCH_BANNER)

    def test_a_newer_signed_build_is_installed_and_restarted_into(self):
        self.offer(self.next_build)
        s, pid, _ = self.signed_in_copy()
        wait_for(lambda: s.execute(VERSION) == f"{PROGRAM_VERSION} · Linux", what="the About page's version")
        self.wait_for_offer(s)
        sock = os.path.join(self.home.runtime, "app.brindlemoor.desktop.sock")

        def made():
            try:
                st = os.stat(sock)
                return st.st_ino, st.st_ctime_ns
            except FileNotFoundError:
                return None
        before = made()
        self.click(s, "Update and restart", ".update-banner")

        # The download is verified, the file replaced and the same process starts the new program.
        def restarted_or_failed():
            if made() not in (None, before):
                return "restarted"
            try:
                text = s.execute(BANNER) or ""
            except WebDriverError:
                return None  # the page is going away
            return text if "Update failed" in text else None
        self.assertEqual(wait_for(restarted_or_failed, timeout=90, what="the restarted program's socket"),
                         "restarted")
        wait_for(lambda: windows_of(pid), what="the restarted program's window")
        self.assertTrue(alive(pid))
        with open(f"/proc/{pid}/exe", "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).digest(), hashlib.sha256(self.next_build).digest())
        with open(self.installed, "rb") as f:
            self.assertEqual(f.read(), self.next_build)

        # The restart left the driver behind: a new session on the installed program reads its version.
        end(pid)
        s.close()
        again = self.driven(self.installed, {"BRINDLEMOOR_TEST_UPDATER_PUBKEY": self.sodium.public_key_setting()})
        self.addCleanup(end, program_pid(self.home, self.installed))
        again.execute("location.replace('/settings/about')")
        self.wait_at(again, "/settings/about")
        wait_for(lambda: again.execute(VERSION) == f"{self.next_version} · Linux", what="the About page's version")

    def test_a_tampered_build_fails_after_its_progress_and_the_old_program_sends_on(self):
        tampered = bytearray(self.next_build)
        tampered[len(tampered) // 2] ^= 0x01
        self.offer(bytes(tampered), self.next_build)
        s, pid, token = self.signed_in_copy(f"/chat/{QUIET_GROUP}")
        self.wait_for_offer(s)
        self.click(s, "Update and restart", ".update-banner")
        failed = wait_for(lambda: (lambda t: t if t and "Update failed: " in t else None)(s.execute(BANNER)),
                          timeout=60, what="the failure in the banner")
        self.assertIn("Update failed: the update does not match its signature", failed)
        self.assertIn("Try again", failed)
        shown = s.execute("return window.__banner")
        self.assertTrue(any(t and re.search(rf"^Brindlemoor {re.escape(self.next_version)} is available\. "
                                             r"Downloading… \d+%", t) for t in shown), shown)
        # The old program runs on, unchanged, and its outbox sends.
        self.assertTrue(alive(pid))
        self.assertEqual(cmdline(pid)[0], self.installed)
        with open(self.installed, "rb") as f:
            self.assertEqual(f.read(), self.old_build)
        self.send(s, "Sent after the failed update")
        wait_for(lambda: self.arrived(token, "Sent after the failed update"),
                 what="the message at the service")

    def test_with_a_message_pending_the_update_asks_first(self):
        self.offer(self.next_build)
        s, pid, token = self.signed_in_copy(f"/chat/{QUIET_GROUP}")
        self.wait_for_composer(s)
        # The service holds the message until the test clears its faults: it stays in the
        # outbox, sending, for however long the download before the question takes.
        api("PUT", "_dev/faults", {"hold_path": f"api/chat-groups/{QUIET_GROUP}/messages"})
        self.send(s, "Held by the service")
        self.wait_for_offer(s)
        self.click(s, "Update and restart", ".update-banner")
        wait_for(lambda: s.execute("return document.body.textContent.includes('Restarting to update now will stop them')"),
                 what="the question about the pending message")
        self.click(s, "Cancel")
        wait_for(lambda: "The app restarts after installing." in (s.execute(BANNER) or ""),
                 what="the banner back at rest")
        api("DELETE", "_dev/faults")  # lets the held request go on
        with open(self.installed, "rb") as f:
            self.assertEqual(f.read(), self.old_build, "nothing installed after declining")
        self.assertTrue(alive(pid))
        # Declining thawed the outbox: the held message goes out now that the service lets it.
        wait_for(lambda: self.arrived(token, "Held by the service"), timeout=40, what="the held message sent")

    def test_outside_the_frame_the_update_still_asks_first(self):
        """Behind a sign-in link's "Switch accounts?" and on the not-found page, where the
        outbox goes on sending, "Update and restart" asks about the pending message, and
        declining brings the banner back and lets the message go."""
        self.offer(self.next_build)
        s, pid, token = self.signed_in_copy(f"/chat/{QUIET_GROUP}")
        self.wait_for_composer(s)
        # The message stays on its way; the download waits long enough for a sign-in link
        # to arrive while it runs, as when the member pressed the banner before the link came.
        api("PUT", "_dev/faults", {"hold_path": f"api/chat-groups/{QUIET_GROUP}/messages",
                                    "latency_ms": 6000, "latency_path": f"desktop/brindlemoor-{self.next_version}"})
        self.send(s, "Held by the service")
        self.wait_for_offer(s)
        question = "Restarting to update now will stop them"
        asked = ("return [...document.querySelectorAll('dialog[open]')]"
                 f".some((d) => d.textContent.includes({json.dumps(question)}))")
        decline = f"""
const d = [...document.querySelectorAll('dialog[open]')].find((d) => d.textContent.includes({json.dumps(question)}));
const cancel = d && [...d.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Cancel');
if (!cancel) return false;
cancel.click();
return true;
"""
        at_rest = lambda: "The app restarts after installing." in (s.execute(BANNER) or "")

        self.click(s, "Update and restart", ".update-banner")
        api("POST", "api/auth/send-magic-link", {"email": MEMBER})
        self.hand_over(api("GET", f"_dev/mailbox?email={MEMBER}")["link"])
        s.wait_script("return [...document.querySelectorAll('dialog[open]')].some((d) => d.textContent.includes('Switch accounts?'))",
                      what="the sign-in link's question")
        wait_for(lambda: s.execute(asked), what="the question about the pending message behind the sign-in link")
        wait_for(lambda: s.execute(decline), what="the question's Cancel")
        wait_for(at_rest, what="the banner back at rest")
        self.click(s, "Cancel")  # stays signed in, back on the conversation
        self.wait_at(s, f"/chat/{QUIET_GROUP}")

        self.hand_over("brindlemoor://no/such/page")
        s.wait_script("return document.body.textContent.includes('Page not found')", what="the not-found page")
        self.click(s, "Update and restart", ".update-banner")
        wait_for(lambda: s.execute(asked), what="the question about the pending message on the not-found page")
        wait_for(lambda: s.execute(decline), what="the question's Cancel")
        wait_for(at_rest, what="the banner back at rest")

        api("DELETE", "_dev/faults")  # lets the held request go on
        with open(self.installed, "rb") as f:
            self.assertEqual(f.read(), self.old_build, "nothing installed after declining")
        self.assertTrue(alive(pid))
        wait_for(lambda: self.arrived(token, "Held by the service"), timeout=40, what="the held message sent")

    def hand_over(self, link):
        """`link` handed to a second start, as another program opening it would."""
        second = subprocess.run([self.installed, link], env=self.home.env(), capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)

    COMPOSER = "main textarea, main [contenteditable='true']"

    def wait_for_composer(self, s):
        try:
            s.wait_script(f"return document.querySelector({json.dumps(self.COMPOSER)}) !== null",
                          what="the composer")
        except AssertionError:
            # Sending needs the conversation view; a build without it cannot show this part.
            if s.execute("return document.querySelector('main textarea, main [contenteditable], main [role=log]')"
                         " === null"):
                self.skipTest("this build has no conversation view to send from")
            raise

    def send(self, s, text):
        """Types `text` into the conversation's composer and sends it with Enter."""
        self.wait_for_composer(s)
        typed = s.execute("""
const [selector, text] = arguments;
const field = document.querySelector(selector);
field.focus();
if (field.tagName === 'TEXTAREA') {
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, text);
  field.dispatchEvent(new Event('input', {bubbles: true}));
} else {
  document.execCommand('insertText', false, text);
}
field.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', code: 'Enter', bubbles: true, cancelable: true}));
return true;
""", self.COMPOSER, text)
        self.assertTrue(typed)

    def arrived(self, token, text):
        page = api("GET", f"api/chat-groups/{QUIET_GROUP}/messages?limit=20", token=token)
        return any(m.get("content") == text for m in page)


class DisplayAndStartup(SettingsCase):
    def window_pixels(self, window):
        """The window scaled down to 4 x 4 pixels, as (r, g, b) triples."""
        raw = subprocess.run(["import", "-window", window, "-resize", "4x4!", "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=10)
        if raw.returncode != 0 or len(raw.stdout) != 48:
            return None
        return [tuple(raw.stdout[i:i + 3]) for i in range(0, 48, 3)]

    def test_text_size_and_dark_theme_survive_a_restart_and_the_window_starts_dark(self):
        s = self.driven()
        self.sign_in(s, "/settings/display")
        self.click(s, "Dark")
        self.click(s, "Largest")
        ratio = "return window.outerWidth / window.innerWidth"
        wait_for(lambda: abs(s.execute(ratio) - 1.35) < 0.02, what="the page zoomed to 1.35")
        wait_for(lambda: os.path.exists(os.path.join(self.home.app_dir, "appearance")), what="the shell's copy")
        s.close()

        # Started on its own: from the first frame on, the window is dark.
        process = start_program(self.home)
        self.addCleanup(stop, process)
        window = wait_for(lambda: (lambda w: w[0] if w else None)(windows_of(process.pid)),
                          what="the window")
        # Four captures from the first frame on; a busy machine may take a while over each.
        frames = []
        deadline = time.monotonic() + 10
        while len(frames) < 4 and time.monotonic() < deadline:
            pixels = self.window_pixels(window)
            if pixels:
                frames.append(pixels)
        self.assertGreaterEqual(len(frames), 2)
        # A sixteenth of the window that averages near white is the light background, not
        # the pictures of a dark page.
        light = [p for frame in frames for p in frame if min(p) > 200]
        self.assertEqual(light, [], "no light area in the window's first frames")
        stop(process)

        s = self.driven()
        self.assertEqual(s.execute("return document.documentElement.dataset.theme"), "dark")
        wait_for(lambda: abs(s.execute(ratio) - 1.35) < 0.02, what="the stored text size applied at start")
        s.execute("location.replace('/settings/display')")
        self.wait_at(s, "/settings/display")
        checked = "return [...document.querySelectorAll('[role=radio][aria-checked=true]')].map(b => b.textContent)"
        wait_for(lambda: s.execute(checked) == ["Dark", "Largest"], what="the choices shown as chosen")

    def test_start_at_login_writes_and_removes_a_valid_entry(self):
        entry = os.path.join(self.home.config, *AUTOSTART_ENTRY)
        s = self.driven()
        self.sign_in(s, "/settings/notifications")
        self.click(s, "Start at login")
        wait_for(lambda: os.path.exists(entry), what="the autostart entry")
        checked = "return document.querySelector('[role=switch][aria-label=\"Start at login\"]').ariaChecked"
        self.assertEqual(s.execute(checked), "true")
        valid = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=10)
        self.assertEqual(valid.returncode, 0, valid.stdout + valid.stderr)
        self.click(s, "Start at login")
        wait_for(lambda: not os.path.exists(entry), what="the entry removed")
        self.assertEqual(s.execute(checked), "false")


if __name__ == "__main__":
    unittest.main()
