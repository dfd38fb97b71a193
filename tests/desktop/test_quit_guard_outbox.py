"""Quitting from the tray while a chat message is still on its way: the program asks
first ("Messages are still sending") and "Quit anyway" ends it with exit code 0; once the
message has gone (or with nothing queued) the tray's Quit ends it at once. Pages outside
the signed-in frame, where the outbox goes on sending, ask the same."""
import os
import stat
import subprocess
import unittest

from dbus_tray import panel, wait_for_item
from harness import PATIENCE, PROGRAM, wait_for
from local_service import ServiceCase, api, open_signed_in, token_for

MEMBER = "member@brindlemoor.test"
QUIET_CORNER = 5
COMPOSER = "return document.querySelector('.composer input[type=file]') !== null"
# A picture put into the composer's file picker, as choosing it in the picker would.
PICK_PICTURE = """
const done = arguments[arguments.length - 1];
const canvas = document.createElement('canvas');
canvas.width = 320; canvas.height = 200;
const context = canvas.getContext('2d');
context.fillStyle = '#af8c4f'; context.fillRect(0, 0, 320, 200);
canvas.toBlob((blob) => {
  const picker = document.querySelector('.composer input[type=file]');
  const files = new DataTransfer();
  files.items.add(new File([blob], 'tray-quit.png', {type: 'image/png'}));
  picker.files = files.files;
  picker.dispatchEvent(new Event('change', {bubbles: true}));
  done(true);
}, 'image/png');
"""
OUTBOX_STATUS = ("const s = document.querySelector('.outbox-row .outbox-status');"
                 "return s ? s.textContent : null")
# The quit question's text; another question (a sign-in link's) may be open beside it.
DIALOG_TEXT = """
const d = [...document.querySelectorAll('dialog[open]')].find((d) => d.textContent.includes('Messages are still sending'));
return d ? d.textContent : null;
"""
# What shows instead of the signed-in frame: the not-found page, and the question of a
# sign-in link that reaches a signed-in member.
NOT_FOUND = "return document.body.textContent.includes('Page not found')"
SWITCH_ACCOUNTS = """
return [...document.querySelectorAll('dialog[open]')].some((d) => d.textContent.includes('Switch accounts?'));
"""
QUIT_ANYWAY = """
const button = [...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent === 'Quit anyway');
if (!button) return false;
setTimeout(() => button.click(), 100);
return true;
"""

# Keeps, in the page, the busy state that the shell last answered for: the outbox tells it
# "not busy" only once its stored list is written.
RECORD_SENDS_PENDING = """
const real = window.fetch;
window.__sendsPending = null;
window.fetch = (url, init) => real(url, init).then((answer) => {
  if (String(url).endsWith('/set_sends_pending')) window.__sendsPending = JSON.parse(init.body).pending;
  return answer;
});
return true;
"""

# The page hears nothing the shell sends from now on (what was sent is kept): a shell that
# asked the page before quitting would wait for an answer that never comes.
DEAF_PAGE = """
window.__heard = [];
Object.defineProperty(window, '__BRINDLEMOOR_IPC__', {configurable: true, value: {
  dispatch(message) { window.__heard.push(JSON.parse(message).event); }}});
return true;
"""


class QuitGuardOutbox(ServiceCase):
    def setUp(self):
        super().setUp()
        api("DELETE", "_dev/faults")
        self.addCleanup(api, "DELETE", "_dev/faults")
        self.bus, self.watcher = panel(self)
        # The program runs under the web driver; a small wrapper keeps its exit code.
        self.status_file = os.path.join(self.home.root, "exit-status")
        self.wrapper = os.path.join(self.home.root, "program-with-status")
        with open(self.wrapper, "w") as f:
            f.write(f'#!/bin/sh\n"{PROGRAM}" "$@"\necho $? > "{self.status_file}"\n')
        os.chmod(self.wrapper, stat.S_IRWXU)

    def exit_status(self, timeout=PATIENCE):
        def read():
            try:
                with open(self.status_file) as f:
                    text = f.read().strip()
                return text or None
            except FileNotFoundError:
                return None
        return int(wait_for(read, timeout=timeout, what="the program to end"))

    def in_conversation(self):
        """The program signed in as the member, on a conversation with its composer."""
        s = self.session(program=self.wrapper)
        open_signed_in(s, MEMBER, f"/chat/{QUIET_CORNER}")
        s.wait_script(COMPOSER, what="the conversation's composer")
        return s

    def test_quit_while_a_picture_uploads_asks_and_quit_anyway_ends_with_0(self):
        # The upload address is slow to come, so the picture stays on its way.
        api("PUT", "_dev/faults", {"latency_ms": 120000, "latency_path": "api/generate-presigned-url"})
        s = self.in_conversation()
        menu = wait_for_item(self.watcher).menu()
        self.assertTrue(s.execute_async(PICK_PICTURE))
        s.wait_script(OUTBOX_STATUS, what="the picture in the outbox")

        menu.click_text("Quit Brindlemoor")
        text = s.wait_script(DIALOG_TEXT, what="the quit confirmation")
        self.assertIn("Messages are still sending", text)
        self.assertIn("Quitting now will stop them, and they won't be sent. (Choosing Quit again also quits.)", text)
        self.assertFalse(os.path.exists(self.status_file), "the program quit without asking")
        shots = os.environ.get("BRINDLEMOOR_SHOTS")
        if shots:
            with open(os.path.join(shots, "quit-guard.png"), "wb") as f:
                f.write(s.screenshot_png())
        self.assertIn(s.execute_then_end(QUIT_ANYWAY), (True, None), "no Quit anyway button")
        self.assertEqual(self.exit_status(), 0)

    def quit_asks_outside_the_frame(self, link, shown, what):
        """With a picture on its way, `link` handed to a second start moves the page out of
        the signed-in frame; the tray's Quit still asks, and Quit anyway ends with 0."""
        api("PUT", "_dev/faults", {"latency_ms": 120000, "latency_path": "api/generate-presigned-url"})
        s = self.in_conversation()
        menu = wait_for_item(self.watcher).menu()
        self.assertTrue(s.execute_async(PICK_PICTURE))
        s.wait_script(OUTBOX_STATUS, what="the picture in the outbox")
        second = subprocess.run([PROGRAM, link], env=self.home.env(), capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)
        s.wait_script(shown, what=what)
        self.assertFalse(s.execute("return document.querySelector('nav[aria-label=\"Primary\"]') !== null"),
                         "the signed-in frame still stands")

        menu.click_text("Quit Brindlemoor")
        text = s.wait_script(DIALOG_TEXT, what=f"the quit confirmation over {what}")
        self.assertIn("Quitting now will stop them", text)
        self.assertFalse(os.path.exists(self.status_file), "the program quit without asking")
        self.assertIn(s.execute_then_end(QUIT_ANYWAY), (True, None), "no Quit anyway button")
        self.assertEqual(self.exit_status(), 0)

    def test_on_the_not_found_page_the_trays_quit_asks(self):
        self.quit_asks_outside_the_frame("brindlemoor://no/such/page", NOT_FOUND, "the not-found page")

    def test_behind_a_sign_in_links_question_the_trays_quit_asks(self):
        api("POST", "api/auth/send-magic-link", {"email": MEMBER})
        link = api("GET", f"_dev/mailbox?email={MEMBER}")["link"]
        self.quit_asks_outside_the_frame(link, SWITCH_ACCOUNTS, "the Switch accounts question")

    def messages(self):
        return api("GET", f"api/chat-groups/{QUIET_CORNER}/messages?limit=100&version=2", token=token_for(MEMBER))

    def test_once_the_message_has_gone_the_trays_quit_ends_at_once(self):
        s = self.in_conversation()
        before = len(self.messages())
        menu = wait_for_item(self.watcher).menu()
        self.assertTrue(s.execute(RECORD_SENDS_PENDING))
        self.assertTrue(s.execute_async(PICK_PICTURE))
        # Sent: the service holds the picture and the outbox is empty again.
        wait_for(lambda: len(self.messages()) == before + 1, what="the picture to reach the service")
        self.assertEqual(self.messages()[-1]["type"], "image")
        s.wait_script("return document.querySelector('.outbox-bubble') === null", what="the outbox to empty")
        s.wait_script("return window.__sendsPending === false", what="the shell to hear that nothing is on its way")
        self.quit_without_the_page(s, menu)

    def test_with_nothing_pending_the_trays_quit_ends_at_once(self):
        s = self.in_conversation()
        self.quit_without_the_page(s, wait_for_item(self.watcher).menu())

    def quit_without_the_page(self, s, menu):
        """The tray's Quit ends the program while the page hears nothing from the shell:
        the shell did not ask it, as it would with sends pending."""
        self.assertTrue(s.execute(DEAF_PAGE))
        menu.click_text("Quit Brindlemoor")
        try:
            status = self.exit_status()
        except AssertionError:
            self.fail(f"the program did not end; the shell sent the page {s.execute('return window.__heard')}")
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
