"""Dialogs and toasts in the real program against the local community service: a press
in New post's text that ends past the panel leaves the dialog open with its text, a
press and release on the backdrop closes it, and a toast raised while it is open shows
above it and takes its own click."""
import os
import unittest

from harness import SIGNED_IN_FRAME, wait_for
from local_service import ServiceCase, open_signed_in

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# Screenshots for a person to look at; not part of what is checked.
SHOTS = os.path.join(ROOT, "build", "screenshots")
MEMBER = "member@brindlemoor.test"
TEXT = "Summer ball tickets are out"

OPEN_NEW_POST = """
const button = [...document.querySelectorAll('main button')].find(b => b.textContent.trim() === 'New post');
if (!button) return false;
button.click();
return true;
"""
# The post's text typed as the field would take it.
TYPE_TEXT = """
const field = document.querySelector('dialog[open] textarea[aria-label="Post text"]');
if (!field) return false;
field.focus();
Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, arguments[0]);
field.dispatchEvent(new Event('input', {bubbles: true}));
return true;
"""
STATE = """
const dialog = [...document.querySelectorAll('dialog[open]')].find(d => d.textContent.includes('New post'));
const field = dialog && dialog.querySelector('textarea[aria-label="Post text"]');
return dialog ? {text: field.value, panel: dialog.getBoundingClientRect().toJSON(),
                 field: field.getBoundingClientRect().toJSON()} : null;
"""
# Eleven pictures chosen at once: one more than a post holds, which a toast says.
PICK_ELEVEN = """
const done = arguments[arguments.length - 1];
const canvas = document.createElement('canvas');
canvas.width = 40; canvas.height = 30;
canvas.getContext('2d').fillRect(0, 0, 40, 30);
canvas.toBlob((blob) => {
  const picker = document.querySelector('dialog[open] input[type=file]');
  const files = new DataTransfer();
  for (let i = 0; i < 11; i++) files.items.add(new File([blob], `photo-${i}.png`, {type: 'image/png'}));
  picker.files = files.files;
  picker.dispatchEvent(new Event('change', {bubbles: true}));
  done(true);
}, 'image/png');
"""
# Where the toast is, and whether a pointer at its middle would reach it.
TOAST = """
const toast = [...document.querySelectorAll('.ui-toast')].find(t => t.textContent.includes(arguments[0]));
if (!toast) return null;
const r = toast.getBoundingClientRect();
return {x: r.x + r.width / 2, y: r.y + r.height / 2,
        onTop: toast.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2))};
"""


class Dialogs(ServiceCase):
    def new_post(self, s):
        s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")
        wait_for(lambda: s.execute(OPEN_NEW_POST), what="the New post button")
        wait_for(lambda: s.execute(TYPE_TEXT, TEXT), what="New post's text field")
        return s.execute(STATE)

    def test_a_press_in_new_post_that_ends_outside_keeps_it_and_its_text(self):
        s = self.session()
        open_signed_in(s, MEMBER, "/home")
        state = self.new_post(s)
        panel, field = state["panel"], state["field"]
        outside = (panel["x"] + panel["width"] / 2, max(2, panel["y"] - 20))
        inside = (field["x"] + field["width"] - 12, field["y"] + 12)
        s.press_drag(inside, outside)
        s.press_drag(outside, (field["x"] + 12, field["y"] + 12))
        self.assertEqual((s.execute(STATE) or {}).get("text"), TEXT, "New post closed and lost its text")
        # A press and a release on the backdrop closes it.
        s.press_drag(outside, outside)
        wait_for(lambda: s.execute(STATE) is None, what="New post to close")

    def test_a_toast_over_new_post_shows_above_it_and_takes_its_click(self):
        s = self.session()
        open_signed_in(s, MEMBER, "/home")
        self.new_post(s)
        self.assertTrue(s.execute_async(PICK_ELEVEN))
        toast = wait_for(lambda: s.execute(TOAST, "photo"), what="the toast about the photos")
        self.assertTrue(toast["onTop"], "the toast is under the dialog's backdrop")
        os.makedirs(SHOTS, exist_ok=True)
        for theme in ("light", "dark"):
            s.execute("document.documentElement.dataset.theme = arguments[0];"
                      " document.documentElement.style.colorScheme = arguments[0]", theme)
            with open(os.path.join(SHOTS, f"program-toast-over-new-post-{theme}.png"), "wb") as f:
                f.write(s.screenshot_png())
        s.press_drag((toast["x"], toast["y"]), (toast["x"], toast["y"]))
        wait_for(lambda: s.execute(TOAST, "photo") is None, what="the clicked toast to go")
        self.assertEqual((s.execute(STATE) or {}).get("text"), TEXT, "a click on the toast closed New post")


if __name__ == "__main__":
    unittest.main()
