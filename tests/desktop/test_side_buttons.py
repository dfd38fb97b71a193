"""The mouse's back and forward buttons in the real program: they move through the page's
own history, over a link too, where the engine would otherwise load the link as a new
document; and "Discard your changes?" still guards an unsaved profile edit."""
import subprocess
import unittest

from harness import ADDRESS, FILL_INPUT, SIGNED_IN_FRAME, wait_for
from local_service import ServiceCase, open_signed_in
from test_single_instance import visible_windows

MEMBER = "member@brindlemoor.test"
BACK, FORWARD = 8, 9
# Goes to `href` through the sidebar's link, as a click would.
FOLLOW = """
const [href] = arguments;
const link = document.querySelector(`a[href="${href}"]`);
if (!link) return false;
link.click();
return true;
"""
# The centre of the sidebar link to `href`, in the page's pixels.
CENTRE_OF = """
const r = document.querySelector(`nav[aria-label="Primary"] a[href="${arguments[0]}"]`).getBoundingClientRect();
return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
"""
SAME_DOCUMENT = "return window.__sameDocument === true"
DISCARD_DIALOG = "return [...document.querySelectorAll('dialog[open]')].some(d => d.textContent.includes('Discard your changes?'))"
CANCEL = """
const dialog = [...document.querySelectorAll('dialog[open]')].find(d => d.textContent.includes('Discard your changes?'));
[...dialog.querySelectorAll('button')].find(b => b.textContent === 'Cancel').click();
"""
NAME = "return document.querySelector('input[autocomplete=\"name\"]')?.value"


class SideButtons(ServiceCase):
    def setUp(self):
        super().setUp()
        self.s = self.session()
        open_signed_in(self.s, MEMBER, "/home")
        self.s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")
        self.s.execute("window.__sameDocument = true")
        self.window = wait_for(visible_windows, what="the window")[0]

    def go(self, href):
        self.assertTrue(self.s.execute(FOLLOW, href))
        self.at(href)

    def at(self, path):
        wait_for(lambda: self.s.execute(ADDRESS) == path, what=f"the page at {path}")

    def press(self, button, x, y):
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", str(button)],
                       check=True, timeout=10)

    def test_back_and_forward_move_through_the_pages_history_over_a_link_too(self):
        self.go("/chat")
        self.go("/partners")
        # Over the page's empty right part, then over the sidebar's link to Home.
        self.press(BACK, 1000, 500)
        self.at("/chat")
        self.press(FORWARD, 1000, 500)
        self.at("/partners")
        hx, hy = self.s.execute(CENTRE_OF, "/home")
        self.press(BACK, hx, hy)
        self.at("/chat")
        self.press(FORWARD, hx, hy)
        self.at("/partners")
        self.assertTrue(self.s.execute(SAME_DOCUMENT), "the page was not loaded again")

    def test_back_over_a_link_asks_before_an_unsaved_profile_edit_is_lost(self):
        self.go("/chat")
        self.go("/settings")
        self.s.wait_script("return document.querySelector('input[autocomplete=\"name\"]') !== null",
                           what="the profile form")
        self.assertTrue(self.s.execute(FILL_INPUT, 'input[autocomplete="name"]', "Someone Else"))
        hx, hy = self.s.execute(CENTRE_OF, "/home")
        self.press(BACK, hx, hy)
        self.s.wait_script(DISCARD_DIALOG, what="Discard your changes?")
        self.assertEqual(self.s.execute(NAME), "Someone Else")
        self.s.execute(CANCEL)
        self.at("/settings")
        self.assertEqual(self.s.execute(NAME), "Someone Else", "the edit is kept")
        self.assertTrue(self.s.execute(SAME_DOCUMENT), "the page was not loaded again")


if __name__ == "__main__":
    unittest.main()
