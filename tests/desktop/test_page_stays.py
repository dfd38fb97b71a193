"""The web view keeps to the program's own page: whatever the page (or a drop) asks, the
view does not leave its origin, and the channel still answers. Links a member chose go
to the desktop's handler instead. Events reach each document's own listeners once.

The outside addresses are on loopback, where nothing listens: should the view ever follow
one, it reaches nothing off this machine."""
import os
import subprocess
import time
import unittest

from harness import BOOTED, PATIENCE, DesktopTestCase, INVOKE, LISTEN, PROGRAM, WebDriverError, wait_for
from test_single_instance import visible_windows

ON_OWN_PAGE = ("return location.origin === 'app://localhost' && window.__stays === true"
               " && document.documentElement.dataset.booted === '1'")


class PageStays(DesktopTestCase):
    def setUp(self):
        super().setUp()
        # Web and mail addresses go to a recorder of this test, never to a browser.
        self.record = os.path.join(self.home.root, "opened.txt")
        self.home.handle_links(["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto"],
                               f"printf '%s\\n' \"$1\" >> '{self.record}'")

    def opened(self):
        try:
            with open(self.record) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def answers(self, s):
        return s.execute_async(INVOKE, "plugin:app|name", {}) == {"value": "Brindlemoor"}

    def stays(self, s, seconds=1.5):
        """The same document of the program's page, for a while, with the channel answering."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                self.assertTrue(s.execute(ON_OWN_PAGE), "the view left the program's page")
            except WebDriverError as e:
                self.fail(f"the page went away: {e}")
            time.sleep(0.1)
        self.assertTrue(s.url().startswith("app://localhost/"), s.url())
        self.assertTrue(self.answers(s), "the channel answers")

    def test_the_page_cannot_take_the_view_elsewhere(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        s.execute("window.__stays = true")
        attempts = {
            "a web address": "location.href = 'https://127.0.0.1:8443/'",
            "a file": "location.href = 'file:///etc/passwd'",
            "a replaced address": "location.replace('http://127.0.0.1:8443/')",
            "a new window": "window.__opened = window.open('https://127.0.0.1:8443/popup'); ",
            # Clicked by a script, past the page's own rule for links.
            "a link to a new tab": ("const a = document.createElement('a'); a.href = 'https://127.0.0.1:8443/tab';"
                                    " a.target = '_blank'; a.addEventListener('click', e => e.stopPropagation());"
                                    " document.body.append(a); a.click();"),
            "a link in this view": ("const a = document.createElement('a'); a.href = 'https://127.0.0.1:8443/link';"
                                    " a.addEventListener('click', e => e.stopPropagation());"
                                    " document.body.append(a); a.click();"),
            "a form posted outside": ("const f = document.createElement('form'); f.method = 'post';"
                                      " f.action = 'https://127.0.0.1:8443/form'; document.body.append(f); f.submit();"),
            "a blank page": "location.href = 'about:blank'",
            # Near the page's own address, but not its origin: nothing the view may follow.
            "the page's files without a host": "location.href = 'app:///localhost/index.html'",
            "port 0": "location.href = 'app://localhost:0/'",
            "port 000": "location.href = 'app://localhost:000/'",
            "a trailing dot": "location.href = 'app://localhost./'",
            "another case": "location.href = 'app://LOCALHOST/'",
        }
        for what, script in attempts.items():
            with self.subTest(what):
                s.execute(script)
                self.stays(s)
        self.assertIsNone(s.execute("return window.__opened ?? null"), "no window was made")
        self.assertEqual(len(visible_windows()), 1)

        # A file dropped where the page takes none: the web engine is asked to load it.
        with self.assertRaises((WebDriverError, OSError)):
            s.navigate("file:///etc/passwd", timeout=3)
        self.stays(s)

        # A link the member clicks goes to the desktop's handler, and only that one did.
        s.execute("const a = document.createElement('a'); a.href = 'https://127.0.0.1:8443/chosen'; a.target = '_blank';"
                  " a.textContent = 'chosen';"
                  " a.style = 'position:fixed;inset:0;z-index:2147483647;display:block;background:#c00';"
                  # The page's own rule would open it itself; the shell's policy is what is tested here.
                  " a.addEventListener('click', e => e.stopPropagation()); document.body.append(a);")
        window = wait_for(visible_windows, what="the window")[0]
        subprocess.run(["xdotool", "mousemove", "--window", window, "300", "300", "click", "1"], check=True, timeout=10)
        wait_for(self.opened, what="the chosen link to reach its handler")
        self.stays(s)
        self.assertEqual(self.opened(), ["https://127.0.0.1:8443/chosen"])

    def test_after_a_reload_each_event_reaches_the_new_document_once(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        first = s.execute_async(LISTEN, "test-reload")
        first_link = s.execute_async(LISTEN, "deep-link://new-url")
        self.assertIsInstance(first, int)
        s.execute("window.__old = true; setTimeout(() => location.reload(), 50)")
        wait_for(lambda: s.execute("return window.__old !== true && document.documentElement.dataset.booted === '1'"),
                 what="the reloaded page")
        second = s.execute_async(LISTEN, "test-reload")
        second_link = s.execute_async(LISTEN, "deep-link://new-url")

        self.assertEqual(s.execute_async(INVOKE, "plugin:event|emit", {"event": "test-reload", "payload": 7}),
                         {"value": None})
        handed = subprocess.run([PROGRAM, "brindlemoor://chat/5"], env=self.home.env(), capture_output=True,
                                timeout=PATIENCE)
        self.assertEqual(handed.returncode, 0, handed.stderr)
        wait_for(lambda: any(m["id"] == second_link for m in s.execute("return window.__received")),
                 what="the link on the reloaded page")
        received = s.execute("return window.__received")
        self.assertEqual([m for m in received if m["id"] == second], [{"event": "test-reload", "id": second, "payload": 7}])
        self.assertEqual([m["payload"] for m in received if m["id"] == second_link], [["brindlemoor://chat/5"]])
        self.assertEqual([m for m in received if m["id"] in (first, first_link)], [],
                         "the old document's listeners are gone")


if __name__ == "__main__":
    unittest.main()
