"""Moving through the groups from the keyboard in the real program against the local
community service: on the chat page with no group open, the plain arrows its hint offers
open the groups one after another, the focus staying on the opened group's row in the
list, and ↑ goes back a group instead of editing the member's last message."""
import os
import unittest

from harness import BOOTED, WebDriverError, wait_for
from local_service import SIGN_IN, ServiceCase, token_for
from test_sign_in_tray import MEMBER

DOWN = "\ue015"
UP = "\ue013"
ROW_IDS = "return [...document.querySelectorAll('.group-row-link')].slice(0, 3).map(a => a.getAttribute('data-group-row'));"
FOCUSED = "const el = document.activeElement; return el ? (el.getAttribute('data-group-row') || el.getAttribute('aria-label') || el.tagName) : null;"
PATH = "return location.pathname;"
COMPOSER = "return !!document.querySelector('.cv-composer-area textarea');"
EDITING = "return !!document.querySelector('textarea[aria-label=\"Edit message\"]');"
FRAMES = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
"""


class GroupKeysInTheProgram(ServiceCase):
    def look(self, s, script):
        try:
            return s.execute(script)
        except WebDriverError:
            return None  # between two documents

    def test_the_arrows_move_through_the_groups_and_the_focus_stays_in_the_list(self):
        s = self.session()
        s.set_window_rect(width=1280, height=820)
        s.wait_script(BOOTED, what="the page")
        s.execute(SIGN_IN, token_for(MEMBER), MEMBER)
        s.navigate("app://localhost/chat")
        ids = wait_for(lambda: (lambda found: found if found and len(found) == 3 else None)(self.look(s, ROW_IDS)),
                       what="the group rows")
        s.execute("document.activeElement instanceof HTMLElement && document.activeElement.blur()")

        for key, index in ((DOWN, 0), (DOWN, 1), (DOWN, 2), (UP, 1)):
            s.press_key(key)
            wait_for(lambda: s.execute(PATH) == f"/chat/{ids[index]}", what=f"group {ids[index]} to open")
            wait_for(lambda: s.execute(COMPOSER), what="its composer")
            # The conversation's own focus would come with its first frames.
            s.execute_async(FRAMES)
            self.assertEqual(s.execute(FOCUSED), ids[index], f"the focus after opening group {ids[index]}")
        self.assertFalse(s.execute(EDITING), "↑ edited a message")
        # For looking at, when BRINDLEMOOR_SCREENSHOTS names a folder: the focused row in both themes.
        folder = os.environ.get("BRINDLEMOOR_SCREENSHOTS")
        for theme in ("light", "dark") if folder else ():
            s.execute("document.documentElement.dataset.theme = arguments[0]", theme)
            s.execute_async(FRAMES)
            with open(os.path.join(folder, f"webkit-group-keys-{theme}.png"), "wb") as f:
                f.write(s.screenshot_png())


if __name__ == "__main__":
    unittest.main()
