"""Signing in through the page of the real program against the local community service,
then the tray as a panel shows it: the unread total in the tooltip, the groups with
unread messages in the menu, a group chosen there opening its conversation, a pause
reaching the page, and the tooltip following the service while the window is in the
tray. A sign-in link handed to a second start signs the running copy in."""
import os
import subprocess
import unittest

from dbus_tray import panel, pump_until, wait_for_item
from harness import (ADDRESS, BOOTED, FILL_INPUT, PATIENCE, PROGRAM, SIGNED_IN_FRAME, WebDriverError,
                     mapped_windows, program_pid, wait_for)
from local_service import ServiceCase, api, open_signed_in, token_for

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# Screenshots for a person to look at; not part of what is checked.
SHOTS = os.path.join(ROOT, "build", "screenshots")
MEMBER = "member@brindlemoor.test"

X11_CLOSE = os.environ.get("BRINDLEMOOR_X11_CLOSE", "")
# The member's record is asked for every 60 s; from now on the page's 60 s timers run every
# 1.5 s, so that the test need not wait a minute for each poll. The poll that the frame
# starts after this is one of them.
FAST_POLL = """
const real = window.setInterval.bind(window);
window.setInterval = (callback, ms, ...rest) => real(callback, ms === 60000 ? 1500 : ms, ...rest);
return true;
"""
BACK_HOME = """
const link = [...document.querySelectorAll('a')].find(a => a.textContent.trim() === 'Back to Home');
if (!link) return false;
link.click();
return true;
"""

CLICK = """
const [text] = arguments;
const button = [...document.querySelectorAll('button')].find(b => b.textContent.trim() === text && !b.disabled);
if (!button) return false;
button.click();
return true;
"""


class SignInAndTray(ServiceCase):
    def setUp(self):
        super().setUp()
        self.bus, self.watcher = panel(self)

    def wait_at(self, session, address, what=None):
        seen = []

        def there():
            try:
                seen.append(session.execute(ADDRESS))
            except WebDriverError:
                return False  # between two documents
            return seen[-1] == address
        try:
            wait_for(there, what=what or f"the page at {address}")
        except AssertionError as error:
            raise AssertionError(f"{error}; the page was at {seen[-1:] or 'no address'}") from None

    def signed_in_page(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        self.wait_at(s, "/login?redirect=%2F", what="the sign-in page")
        return s

    def test_sign_in_on_the_page_then_the_tray_follows_the_unread_counts(self):
        s = self.signed_in_page()
        wait_for(lambda: s.execute(FILL_INPUT, "input[autocomplete=email]", MEMBER), what="the e-mail field")
        self.assertTrue(s.execute(CLICK, "Send magic link"))
        wait_for(lambda: s.execute(FILL_INPUT, "input[autocomplete=off]",
                                   api("GET", f"_dev/mailbox?email={MEMBER}")["code"]),
                 what="the code field")
        self.assertTrue(s.execute(CLICK, "Sign in"))
        self.wait_at(s, "/home")
        s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")
        token = s.execute("return localStorage.getItem('tv.token')")
        self.assertTrue(token)

        me = api("GET", "api/users", token=token)
        groups = api("GET", "api/chat-groups?page=1&per_page=100", token=token)["data"]
        unread = [g for g in groups if g["unread_count"] > 0]
        total = me["unread_count"] + sum(g["unread_count"] for g in groups)
        self.assertTrue(unread)

        item = wait_for_item(self.watcher)
        pump_until(lambda: item.tooltip_title() == f"Brindlemoor \u2014 {total} unread",
                   what=f"the tooltip to show {total} unread")
        os.makedirs(SHOTS, exist_ok=True)
        with open(os.path.join(SHOTS, "program-frame.png"), "wb") as shot:
            shot.write(s.screenshot_png())
        menu = item.menu()
        shown = [f"{g['name']} ({g['unread_count']})" for g in unread][:8]
        pump_until(lambda: menu.entries()[2:2 + len(shown)] == shown, what="the groups in the menu")
        self.assertNotIn(None, menu.entries()[2:2 + len(shown)])

        chosen = unread[-1]
        menu.click_text(f"{chosen['name']} ({chosen['unread_count']})")
        self.wait_at(s, f"/chat/{chosen['id']}", what="the conversation chosen in the tray")

        menu.click_text("Pause alerts for 1 hour")
        pump_until(lambda: item.tooltip_title() == f"Brindlemoor \u2014 {total} unread, alerts paused",
                   what="the tooltip to say paused")
        paused_until = s.execute("return JSON.parse(localStorage.getItem('tv.alerts')).pausedUntil - Date.now()")
        self.assertGreater(paused_until, 3_500_000)
        self.assertLessEqual(paused_until, 3_600_000)
        pump_until(lambda: "Resume alerts" in menu.entries(), what="the menu to offer resuming")

    def unread_total(self, token):
        me = api("GET", "api/users", token=token)
        groups = api("GET", "api/chat-groups?page=1&per_page=100", token=token)["data"]
        return me["unread_count"] + sum(g["unread_count"] for g in groups)

    def test_in_the_tray_the_tooltip_follows_the_service(self):
        if not X11_CLOSE:
            self.fail("BRINDLEMOOR_X11_CLOSE must name the close helper")
        s = self.session()
        # Opened outside the frame, where nothing polls the member's record yet.
        token = open_signed_in(s, MEMBER, "/no/such/page")
        self.assertTrue(s.execute(FAST_POLL))
        wait_for(lambda: s.execute(BACK_HOME), what="the not-found page's way home")
        s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")
        item = wait_for_item(self.watcher)
        total = self.unread_total(token)
        pump_until(lambda: item.tooltip_title() == f"Brindlemoor \u2014 {total} unread",
                   what=f"the tooltip to show {total} unread")

        pid = program_pid(self.home)
        window = wait_for(lambda: mapped_windows(pid), what="the window")[0]
        subprocess.run([X11_CLOSE, window], check=True, timeout=10)
        wait_for(lambda: not mapped_windows(pid), what="the window to hide in the tray")
        wait_for(lambda: s.execute("return document.visibilityState") == "hidden", what="the page to be hidden")

        # The member reads a notification on another device: only the record's poll brings it.
        page = api("GET", "api/notifications?page=1&per_page=15&unread=true", token=token)["data"]
        self.assertTrue(page, "the member has no unread notification to read")
        api("PATCH", f"api/notifications/{page[0]['notification_id']}", {"status": 1}, token=token)
        self.assertEqual(self.unread_total(token), total - 1)
        seen = []
        try:
            pump_until(lambda: seen.append(item.tooltip_title()) or seen[-1] == f"Brindlemoor \u2014 {total - 1} unread",
                       timeout=30, what=f"the tooltip to show {total - 1} unread")
        except AssertionError as error:
            raise AssertionError(f"{error}; it said {seen[-1]!r}, the page {s.execute('return document.visibilityState')}") from None
        self.assertEqual(s.execute("return document.visibilityState"), "hidden")

    def test_a_sign_in_link_handed_to_a_second_start_signs_in_the_running_copy(self):
        s = self.signed_in_page()
        s.execute("window.__samePage = true")
        api("POST", "api/auth/send-magic-link", {"email": MEMBER})
        link = api("GET", f"_dev/mailbox?email={MEMBER}")["link"]
        self.assertTrue(link.startswith("brindlemoor://magic-link/consume?code="))
        second = subprocess.run([PROGRAM, link], env=self.home.env(), capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_at(s, "/home", what="the running copy to sign in and go home")
        s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")
        self.assertEqual(s.execute("return localStorage.getItem('tv.email')"), MEMBER)
        self.assertTrue(s.execute("return window.__samePage === true"))


if __name__ == "__main__":
    unittest.main()
