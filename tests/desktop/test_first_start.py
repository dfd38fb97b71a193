"""The program's first start: the embedded page in the window "main"."""
import subprocess
import unittest

from harness import BOOTED, DesktopTestCase, wait_for



def visible_program_windows():
    found = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Brindlemoor$"],
        capture_output=True, text=True, timeout=10,
    )
    return [w for w in found.stdout.split() if w]


class FirstStart(DesktopTestCase):
    def test_page_comes_from_the_embedded_table_with_its_policy(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page's own script")
        # The window opened on the page's file; the route table has since moved on to the start address.
        self.assertEqual(s.execute("return performance.getEntriesByType('navigation')[0].name"),
                         "app://localhost/index.html")
        # A same-origin fetch sees the headers the shell served the page with.
        headers = s.execute_async(
            "const done = arguments[arguments.length - 1];"
            "fetch('/chat/42').then(r => r.text().then(t => done({"
            "  type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy'),"
            "  root: t.includes('id=\"root\"')})), e => done({error: String(e)}));"
        )
        self.assertEqual(headers.get("type"), "text/html")
        self.assertTrue(headers["root"], "a route address is answered with the page")
        script_src = next(d for d in headers["csp"].split("; ") if d.startswith("script-src"))
        parts = script_src.split(" ")
        self.assertEqual(parts[1], "'self'")
        hashes = parts[2:]
        self.assertTrue(hashes and all(h.startswith("'sha256-") for h in hashes))
        self.assertEqual(hashes, sorted(hashes))
        # The page's own files come from the same table.
        script_ok = s.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const src = document.querySelector('script[src]').getAttribute('src');"
            "fetch(src).then(r => done(r.ok && r.headers.get('content-type')), e => done(String(e)));"
        )
        self.assertEqual(script_ok, "text/javascript")

    def test_fonts_and_pictures_load_from_the_table_within_the_policy(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        result = s.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const violations = [];"
            "document.addEventListener('securitypolicyviolation', e => violations.push(e.violatedDirective));"
            "const picture = src => new Promise(ok => { const i = new Image();"
            "  i.onload = () => ok(i.naturalWidth); i.onerror = () => ok(0); i.src = src; });"
            "Promise.all(['400', '500', '600', '700'].map(w => document.fonts.load(w + ' 16px Inter')"
            "    .then(faces => faces.length)))"
            "  .then(fonts => Promise.all([picture('/icon.png'), picture('/crown.svg')])"
            "  .then(pictures => setTimeout(() => done({fonts, pictures, violations}), 200)));"
        )
        self.assertEqual(result["fonts"], [1, 1, 1, 1], "each Inter weight loads")
        self.assertEqual(result["pictures"][0], 1024)
        self.assertGreater(result["pictures"][1], 0)
        self.assertEqual(result["violations"], [])

    def test_an_inline_script_does_not_run_while_the_pages_scripts_do(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page's own script")
        s.execute(
            "window.__violations = [];"
            "document.addEventListener('securitypolicyviolation', e => window.__violations.push(e.violatedDirective));"
            "const el = document.createElement('script');"
            "el.textContent = 'window.__inlineRan = true;';"
            "document.body.appendChild(el);"
        )
        wait_for(lambda: s.execute("return window.__violations.length > 0"), what="a policy violation report")
        self.assertIsNone(s.execute("return window.__inlineRan === undefined ? null : true"))
        self.assertTrue(s.execute("return window.__violations[0].startsWith('script-src')"))

    def test_window_main_is_sized_from_the_manifest_and_keeps_its_minimum(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        rect = s.window_rect()
        self.assertEqual((rect["width"], rect["height"]), (1200, 800))
        s.set_window_rect(width=500, height=400)
        rect = wait_for(lambda: s.window_rect(), what="the window's size")
        self.assertGreaterEqual(rect["width"], 900)
        self.assertGreaterEqual(rect["height"], 600)

    def test_local_storage_of_one_run_is_there_in_the_next(self):
        first = self.session()
        first.wait_script(BOOTED, what="the page")
        self.assertTrue(first.execute("return !!(crypto && crypto.randomUUID && window.isSecureContext)"))
        first.execute("localStorage.setItem('tv.probe', 'kept');")
        first.close()
        second = self.session()
        second.wait_script(BOOTED, what="the page")
        self.assertEqual(second.execute("return localStorage.getItem('tv.probe')"), "kept")


if __name__ == "__main__":
    unittest.main()
