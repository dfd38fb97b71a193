"""One member's walk through every page of the real program against the local community
service: signing in on the page with the code from the service's mailbox, the chat list
and a conversation, notifications, home, a post, saved posts, partners with one open and
every settings section. No page may report a console error, a security-policy violation,
an uncaught error or an unhandled rejection. Then find in page on a settings page: Ctrl+F
opens the find bar, which finds and shows real matches in the program's own web view.

A screenshot of every page is kept under build/screenshots/walk for a person to look at."""
import os
import re
import subprocess
import unittest
import urllib.error

from harness import ADDRESS, BOOTED, FILL_INPUT, SIGNED_IN_FRAME, Session, WebDriverError, wait_for
from local_service import ServiceCase, api, open_signed_in

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SHOTS = os.path.join(ROOT, "build", "screenshots", "walk")
MEMBER = "member@brindlemoor.test"

# Installed once the page has started, before the member does anything: every later
# page is reached inside the same document, so the listeners see all of them.
WATCH = """
if (window.__walkSeen) return true;
const seen = window.__walkSeen = [];
const text = (v) => {
  if (v instanceof Error) return `${v.name}: ${v.message}`;
  if (typeof v === 'string') return v;
  try { return JSON.stringify(v); } catch { return String(v); }
};
const where = () => location.pathname + location.search;
const original = console.error;
console.error = function (...args) {
  seen.push(`${where()} console.error: ${args.map(text).join(' ')}`);
  return original.apply(this, args);
};
document.addEventListener('securitypolicyviolation', (e) =>
  seen.push(`${where()} policy violation: ${e.violatedDirective} refused ${e.blockedURI || '(inline)'}` +
            ` from ${e.sourceFile || 'the page'}:${e.lineNumber}`), true);
window.addEventListener('error', (e) => {
  if (e instanceof ErrorEvent) {
    seen.push(`${where()} uncaught error: ${e.message} (${e.filename}:${e.lineno})`);
  } else if (e.target && e.target !== window) {
    const t = e.target;
    seen.push(`${where()} failed to load: <${t.tagName.toLowerCase()}> ${t.currentSrc || t.src || t.href || ''}`);
  }
}, true);
window.addEventListener('unhandledrejection', (e) => seen.push(`${where()} unhandled rejection: ${text(e.reason)}`));
return true;
"""
SEEN = "return window.__walkSeen || null"
# The seed's pictures that were never stored, there to show the pages' placeholders: their
# failed loads are the data's, not a page's fault.
SEEDED_GONE = re.compile(r"failed to load: <img> \S+/storage/seed/\S+-gone\.(png|jpg)$")

# A button by its text or label, or a link by its address; the first one shown.
CLICK_BUTTON = """
const [pattern, scope] = arguments;
const wanted = new RegExp(pattern);
const button = [...document.querySelectorAll((scope || '') + ' button')]
  .find(b => !b.disabled && b.getClientRects().length > 0 &&
             (wanted.test(b.textContent.trim()) || wanted.test(b.getAttribute('aria-label') || '')));
if (!button) return false;
button.click();
return true;
"""
CLICK_LINK = """
const [href, scope] = arguments;
const link = [...document.querySelectorAll((scope || '') + ' a[href]')]
  .find(a => a.getAttribute('href') === href && a.getClientRects().length > 0);
if (!link) return false;
link.click();
return true;
"""
# True once the page shows no loading placeholder and nothing is being fetched anew.
SETTLED = """
const busy = document.querySelector('[aria-busy="true"], .skeleton, [class*="skeleton"], .spinner, [class*="spinner"]');
return !busy && document.fonts.status === 'loaded';
"""
# What the engine selected for the last find, and whether the find bar still has its text.
FIND_STATE = """
const selection = window.getSelection();
const node = selection.anchorNode;
const element = node && (node.nodeType === 1 ? node : node.parentElement);
const field = document.querySelector('.find-bar input');
return {
  selected: String(selection),
  inBar: !!(element && element.closest('.find-bar')),
  where: element ? element.closest('[class]')?.className || element.tagName : null,
  // Which element holds the match, by its place in the page: the connection banner, which can
  // come or go while the matches are walked (a slow realtime connection under load), moves the
  // page's rows on the screen, never inside it.
  order: element ? [...document.querySelectorAll('main *')].indexOf(element) : null,
  shown: !!element && (() => {
    const r = element.getBoundingClientRect();
    return r.width > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
  })(),
  field: field ? field.value : null,
  focused: document.activeElement === field,
  status: document.querySelector('.find-status')?.textContent || null,
};
"""
CONTROL = "\ue009"
ENTER = "\ue007"
SHIFT = "\ue008"
BACKSPACE = "\ue003"


class KeyboardSession(Session):
    """A session that can also press keys on the web view."""

    def keys(self, *strokes):
        """Presses keys on the web view as a keyboard would: each stroke is a key, or a
        tuple of keys held down together."""
        actions = []
        for stroke in strokes:
            held = stroke if isinstance(stroke, tuple) else (stroke,)
            actions += [{"type": "keyDown", "value": k} for k in held]
            actions += [{"type": "keyUp", "value": k} for k in reversed(held)]
        self._call("POST", f"/session/{self.id}/actions",
                   {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self._call("DELETE", f"/session/{self.id}/actions")


class Walkthrough(ServiceCase):
    def open_session(self):
        s = KeyboardSession(self.home)
        self.addCleanup(s.close)
        s.wait_script(BOOTED, what="the page")
        s.execute(WATCH)
        return s

    def at(self, s, pattern):
        try:
            return re.fullmatch(pattern, s.execute(ADDRESS)) is not None
        except WebDriverError:
            return False  # between two documents

    def wait_at(self, s, pattern, what):
        seen = []

        def there():
            try:
                seen.append(s.execute(ADDRESS))
            except WebDriverError:
                return False
            return re.fullmatch(pattern, seen[-1]) is not None
        try:
            wait_for(there, what=what)
        except AssertionError as error:
            raise AssertionError(f"{error}; the page was at {seen[-1:] or 'no address'}") from None

    def shot(self, s, name):
        """The whole virtual screen, settled, for a person to look at; not checked."""
        try:
            wait_for(lambda: s.execute(SETTLED), what=f"{name} to settle")
        except AssertionError:
            pass  # a page that keeps a placeholder is still worth a picture
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, f"{name}.png")], timeout=60, check=False)

    def mailbox_code(self):
        try:
            return api("GET", f"_dev/mailbox?email={MEMBER}")["code"]
        except urllib.error.HTTPError as error:
            if error.code == 404:
                return None  # the link is still on its way
            raise

    def sign_in(self, s):
        self.wait_at(s, r"/login\?redirect=%2F", "the sign-in page")
        wait_for(lambda: s.execute(FILL_INPUT, "input[autocomplete=email]", MEMBER), what="the e-mail field")
        self.shot(s, "01-sign-in")
        self.assertTrue(s.execute(CLICK_BUTTON, "^Send magic link$"))
        code = wait_for(lambda: self.mailbox_code(), what="the code in the service's mailbox")
        wait_for(lambda: s.execute(FILL_INPUT, "input[autocomplete=off]", code), what="the code field")
        self.shot(s, "02-sign-in-code")
        self.assertTrue(s.execute(CLICK_BUTTON, "^Sign in$"))
        self.wait_at(s, "/home", "the home page")
        s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")

    def visit(self, s, name, pattern, ready):
        self.wait_at(s, pattern, f"the address of {name}")
        s.wait_script(ready, what=f"{name} to show")
        self.shot(s, name)

    def test_every_page_of_the_route_table_without_a_reported_error(self):
        s = self.open_session()
        self.sign_in(s)
        self.visit(s, "03-home", "/home", "return document.querySelector('article') !== null")

        self.assertTrue(wait_for(lambda: s.execute(CLICK_BUTTON, r"^\d+ comments?$", "article"),
                                 what="a post's comments button"))
        self.visit(s, "04-post", r"/post/\d+(\?.*)?", "return document.querySelector('article') !== null")

        self.assertTrue(s.execute(CLICK_LINK, "/home", 'nav[aria-label="Primary"]'))
        self.wait_at(s, "/home", "home again")
        self.assertTrue(wait_for(lambda: s.execute(CLICK_LINK, "/saved"), what="the saved posts link"))
        self.visit(s, "05-saved", "/saved", "return document.querySelector('article') !== null")

        self.assertTrue(s.execute(CLICK_LINK, "/chat", 'nav[aria-label="Primary"]'))
        self.visit(s, "06-chat", "/chat", "return document.querySelector('a.group-row-link') !== null")
        self.assertTrue(s.execute(CLICK_LINK, "/chat/1"))
        self.visit(s, "07-conversation", "/chat/1",
                   "return document.querySelector('.composer textarea') !== null"
                   " && document.querySelector('[id^=\"message-\"]') !== null")

        # Notifications are reached through the quick switcher, as from the keyboard.
        s.keys((CONTROL, "k"))
        s.wait_script("return document.activeElement?.getAttribute('role') === 'combobox'",
                      what="the quick switcher's field")
        s.keys(*"Notifications", ENTER)
        self.visit(s, "08-notifications", "/notifications",
                   "return [...document.querySelectorAll('button')].some(b => b.textContent === 'Mark all read')")

        self.assertTrue(s.execute(CLICK_LINK, "/partners", 'nav[aria-label="Primary"]'))
        self.wait_at(s, "/partners", "the partners page")
        self.assertTrue(wait_for(lambda: s.execute(CLICK_BUTTON, "^Acorn Legal"), what="a partner's card"))
        self.visit(s, "09-partner", r"/partners\?id=1", "return document.querySelector('.partner-detail-name')?.textContent === 'Acorn Legal'")

        self.assertTrue(s.execute(CLICK_LINK, "/settings", 'nav[aria-label="Primary"]')
                        or s.execute(CLICK_LINK, "/settings"))
        self.visit(s, "10-settings-profile", "/settings", "return document.querySelector('form, input') !== null")
        for number, section in enumerate(("notifications", "blocked", "display", "emberline", "help", "about"), 11):
            self.assertTrue(wait_for(lambda: s.execute(CLICK_LINK, f"/settings/{section}"),
                                     what=f"the link to the {section} settings"))
            self.visit(s, f"{number}-settings-{section}", f"/settings/{section}",
                       "return document.querySelector('main h1, main h2, h1, h2') !== null")

        reported = [r for r in (s.execute(SEEN) or []) if not SEEDED_GONE.search(r)]
        self.assertEqual(reported, [], "the pages reported:\n" + "\n".join(reported))

    def test_find_in_page_on_a_settings_page_shows_real_matches(self):
        s = self.open_session()
        open_signed_in(s, MEMBER, "/settings/help")
        s.execute(WATCH)
        # "Emberline" is named by the settings menu and by the first question.
        s.wait_script("return document.body.innerText.includes('What is Emberline?')",
                      what="the help questions")
        matches = s.execute("return (document.body.innerText.match(/emberline/gi) || []).length")
        self.assertGreaterEqual(matches, 2)

        s.keys((CONTROL, "f"))
        s.wait_script("return document.activeElement === document.querySelector('.find-bar input')",
                      what="the find bar's field")
        s.keys(*"emberline", ENTER)
        first = wait_for(lambda: (lambda st: st if st["selected"] else None)(s.execute(FIND_STATE)),
                         what="the first match to be selected")
        self.assertEqual(first["selected"], "Emberline")
        self.assertFalse(first["inBar"], first)
        self.assertEqual(first["field"], "emberline")
        self.assertIsNone(first["status"])
        self.assertGreaterEqual(first["order"], 0, first)
        self.shot(s, "20-find-first-match")

        # Forward through every match comes back round to the first one: the find wraps.
        seen = [first]
        for _ in range(matches):
            s.keys(ENTER)
            seen.append(wait_for(lambda: s.execute(FIND_STATE), what="the next match"))
        self.assertTrue(all(st["selected"] == "Emberline" and not st["inBar"] and st["shown"] for st in seen), seen)
        self.assertGreater(len({(st["where"], st["order"]) for st in seen}), 1, seen)
        self.assertEqual((seen[-1]["where"], seen[-1]["order"]), (first["where"], first["order"]), seen)
        # Backwards from the first match wraps to the last one.
        s.keys((SHIFT, ENTER))
        back = s.execute(FIND_STATE)
        self.assertEqual(back["selected"], "Emberline")
        self.assertEqual((back["where"], back["order"]), (seen[-2]["where"], seen[-2]["order"]), (back, seen))

        # Keys typed after a search go on with the text in the field, not to the page.
        s.keys(BACKSPACE)
        edited = s.execute(FIND_STATE)
        self.assertEqual((edited["field"], edited["focused"]), ("emberlin", True), edited)
        s.keys("e", ENTER)
        again = wait_for(lambda: (lambda st: st if st["selected"] and not st["focused"] else None)(s.execute(FIND_STATE)),
                         what="a match of the retyped text")
        self.assertEqual((again["selected"], again["field"], again["inBar"]), ("Emberline", "emberline", False), again)
        s.keys("s")
        edited = s.execute(FIND_STATE)
        self.assertEqual((edited["field"], edited["focused"]), ("emberlines", True), edited)

        # A text that is nowhere on the page says so in the bar.
        s.execute("document.querySelector('.find-bar input').focus()")
        s.execute(FILL_INPUT, ".find-bar input", "no such words here")
        s.keys(ENTER)
        s.wait_script("return document.querySelector('.find-status')?.textContent === 'No matches'",
                      what="the bar to say there are no matches")
        s.keys("\ue00c")  # Escape
        s.wait_script("return document.querySelector('.find-bar') === null", what="the bar to close")

        reported = (s.execute(SEEN) or [])
        self.assertEqual(reported, [], "the page reported:\n" + "\n".join(reported))


if __name__ == "__main__":
    unittest.main()
