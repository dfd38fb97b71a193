"""The chat bubbles and the composer in the real program's WebKit: a message of
twenty lines stays whole and one of twenty-one is cut until "Read more"; a cut,
and a long sender name's ellipsis, follow the window when it is resized (nothing
renders the rows again then); a link
preview with an address that is not a web page shows no card; a row's actions come
with the pointer and with the keyboard; the composer grows with its text to its
limit and then scrolls.

The program embeds only the production page, so the test builds the chat UI
gallery as one script (web/e2e/chat-bubbles-inject.config.ts) and runs it inside
the program's own page through WebDriver, where it uses the page's stylesheet,
fonts and web view."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BOOTED, DesktopTestCase, wait_for

WEB = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))

MOUNT = """
const style = document.createElement('style');
style.textContent = arguments[0];
document.head.appendChild(style);
"""
READY = "return document.documentElement.dataset.chatGallery === '1' && !!document.getElementById('message-103')"
FRAMES = "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
FONTS = "const done = arguments[arguments.length - 1]; document.fonts.ready.then(() => done(true));"
# The pane follows the window's width, as the chat layout's pane does.
PANE = ".chat-gallery-pane { width: calc(100vw - 560px) !important; }"
READ_MORE = """
const row = document.getElementById('message-' + arguments[0]);
return [...row.querySelectorAll('button')].filter(b => b.textContent === 'Read more').length;
"""
LINES = """
const box = document.querySelector('#message-' + arguments[0] + ' .msg-text-body');
const line = parseFloat(getComputedStyle(box).lineHeight);
return {lines: Math.round(box.clientHeight / line), hidden: box.scrollHeight - box.clientHeight};
"""
# Each sender name: clipped (a box of its own), and shown whole.
NAMES = """
return [...document.querySelectorAll('.chat-gallery-pane .msg-sender-name-text')].map(n => [
  n.closest('.msg-row').id, getComputedStyle(n).overflow === 'hidden', n.scrollWidth <= n.clientWidth]);
"""
# Types into a text area the way React sees it, then reads its box.
FILL = """
const area = document.querySelector('textarea[aria-label="' + arguments[0] + '"]');
const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
set.call(area, arguments[1]);
area.dispatchEvent(new Event('input', {bubbles: true}));
return {height: Math.round(area.getBoundingClientRect().height), scroll: area.scrollHeight,
        overflow: getComputedStyle(area).overflowY};
"""


def build_gallery(folder):
    npx = shutil.which("npx")
    if npx is None:
        raise unittest.SkipTest("npx is needed to build the gallery script")
    subprocess.run(
        [npx, "vite", "build", "--config", "e2e/chat-bubbles-inject.config.ts", "--outDir", folder],
        cwd=WEB, check=True, capture_output=True, timeout=240,
    )
    with open(os.path.join(folder, "chat-bubbles.js"), encoding="utf-8") as f:
        script = f.read()
    with open(os.path.join(folder, "chat-bubbles.css"), encoding="utf-8") as f:
        css = f.read()
    return script, css


class ChatBubblesWebKit(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="bm-chat-gallery-")
        cls.script, cls.css = build_gallery(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def gallery(self, width=1500, height=1000):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        s.set_window_rect(width=width, height=height)
        wait_for(lambda: s.execute("return innerWidth") == width, what="the window's width")
        s.execute(MOUNT, self.css + PANE)
        s.execute(self.script + "\nreturn true;")
        s.wait_script(READY, what="the gallery")
        s.execute_async(FONTS)
        return s

    def screenshot(self, name):
        """For looking at, when BRINDLEMOOR_SCREENSHOTS names a folder: the whole virtual screen."""
        folder = os.environ.get("BRINDLEMOOR_SCREENSHOTS")
        if folder and shutil.which("import"):
            subprocess.run(["import", "-window", "root", os.path.join(folder, name)], timeout=30, check=False)

    def test_twenty_lines_stay_whole_and_twenty_one_are_cut(self):
        s = self.gallery()
        self.assertEqual(s.execute(READ_MORE, 101), 0)
        whole = s.execute(LINES, 101)
        self.assertEqual(whole["lines"], 20)
        self.assertLessEqual(whole["hidden"], 2)

        wait_for(lambda: s.execute(READ_MORE, 102) == 1, what="Read more")
        cut = s.execute(LINES, 102)
        self.assertEqual(cut["lines"], 20)
        self.assertGreater(cut["hidden"], 2)
        s.execute("""[...document.querySelectorAll('#message-102 button')]
                     .find(b => b.textContent === 'Read more').click();""")
        wait_for(lambda: s.execute(READ_MORE, 102) == 0, what="the text to open")
        self.assertEqual(s.execute(LINES, 102), {"lines": 21, "hidden": 0})
        self.screenshot("webkit-bubbles-light.png")
        s.execute("document.querySelector('.chat-gallery-header button').click()")
        s.execute_async(FRAMES)
        self.screenshot("webkit-bubbles-dark.png")

    def test_the_actions_come_with_the_pointer_and_the_keyboard(self):
        s = self.gallery()
        actions = "const a = document.querySelector('#message-' + arguments[0] + ' .msg-hover-actions'); return a ? getComputedStyle(a).opacity : 'none';"
        self.assertEqual(s.execute(actions, 105), "none", "no actions before the row is pointed at")
        s.execute("document.getElementById('message-105').scrollIntoView({block: 'center'})")
        s.pointer_to("#message-105 .msg-bubble")
        wait_for(lambda: s.execute(actions, 105) == "1", what="the actions under the pointer")
        # Tab from the button before the rows: the first row takes the focus and shows its actions.
        s.execute("document.querySelector('.chat-gallery-header button').focus()")
        s.press_key("\ue004")
        self.assertEqual(s.execute("return document.activeElement.id"), "message-100")
        wait_for(lambda: s.execute(actions, 100) == "1", what="the actions of the focused row")
        self.screenshot("webkit-bubbles-actions-light.png")
        s.execute("document.getElementById('message-105').scrollIntoView({block: 'center'})")
        s.execute_async(FRAMES)
        self.screenshot("webkit-bubbles-rings-light.png")
        s.execute("document.querySelector('.chat-gallery-header button').click()")
        s.execute("document.getElementById('message-100').focus()")
        s.execute_async(FRAMES)
        self.screenshot("webkit-bubbles-actions-dark.png")
        s.execute("document.getElementById('message-105').scrollIntoView({block: 'center'})")
        s.execute_async(FRAMES)
        self.screenshot("webkit-bubbles-rings-dark.png")

    def test_a_cut_follows_the_window(self):
        """A text's clamp and a long sender name's ellipsis; no other name is ever clipped."""
        s = self.gallery(width=1500)
        names = lambda: {row: (clipped, whole) for row, clipped, whole in s.execute(NAMES)}
        wide = names()
        self.assertGreaterEqual(len(wide), 3)
        self.assertEqual(set(wide.values()), {(False, True)})
        self.assertEqual(s.execute(READ_MORE, 103), 0)
        s.set_window_rect(width=900, height=1000)
        wait_for(lambda: s.execute(READ_MORE, 103) == 1, what="the narrowed text to be cut")
        wait_for(lambda: names().get("message-123") == (True, False), what="the long name to be cut")
        self.assertEqual({row for row, seen in names().items() if seen != (False, True)}, {"message-123"})
        s.set_window_rect(width=1500, height=1000)
        wait_for(lambda: s.execute(READ_MORE, 103) == 0, what="the widened text to be whole")
        wait_for(lambda: names() == wide, what="the long name to be whole")

    def test_previews_only_for_web_addresses(self):
        s = self.gallery()
        self.assertEqual(s.execute("return document.querySelectorAll('#message-113 .msg-preview').length"), 0)
        self.assertEqual(s.execute("return document.querySelectorAll('#message-110 .msg-preview').length"), 1)

    def test_the_composer_grows_to_its_limit_then_scrolls(self):
        s = self.gallery()
        for label, counts, heights, limit in (
            ("Message Leeds dinners", (1, 2, 3, 4, 5, 12), [44, 66, 88, 110, 126, 126], 126),
            ("Write a comment", (1, 2, 9, 10, 20), [36, 56, 196, 200, 200], 200),
        ):
            seen = []
            for count in counts:
                text = "\n".join(f"line {i + 1}" for i in range(count))
                seen.append(s.execute(FILL, label, text))
            self.assertEqual([box["height"] for box in seen], heights, label)
            self.assertEqual(seen[-1]["overflow"], "auto")
            self.assertGreater(seen[-1]["scroll"], limit)
            empty = s.execute(FILL, label, "")
            self.assertEqual((empty["height"], empty["overflow"]), (heights[0], "hidden"), label)


if __name__ == "__main__":
    unittest.main()
