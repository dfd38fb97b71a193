"""The whole chat in the real program against the local community service and its realtime
server, in one member's session: sign in, open the members' lounge, send a text, a photo
and a voice note; another member replies and reacts, which shows live; a message in
another group raises its unread count in the tray tooltip, the sidebar and the group list
and reaches the notification server; clicking that alert, or a group in the tray menu,
brings the hidden window back on the conversation. Then the program is killed while a
photo uploads: started again, the photo is back as not sent, and Retry sends it once.

This machine has no microphone (the web view's capture refuses every constraint), so the
voice note is recorded by the page's own recorder from a synthesised tone put in place of
the microphone."""
import os
import re
import signal
import subprocess
import unittest

from dbus_tray import panel, pump_until, wait_for_item
from harness import (ADDRESS, BOOTED, FILL_INPUT, SIGNED_IN_FRAME, WebDriverError, alive, mapped_windows,
                     of_home, program_pid, wait_for)
from local_service import ServiceCase, api, token_for
from notification_server import NotificationServer

MEMBER = "member@brindlemoor.test"
BEA = "bea@brindlemoor.test"
LOUNGE = 7
WELCOME = 1
X11_CLOSE = os.environ.get("BRINDLEMOOR_X11_CLOSE", "")
NOT_SENT = "Not sent \u2014 Brindlemoor closed or you were signed out before it went. Retry to send it."

CLICK_BUTTON = """
const [text, scope] = arguments;
const button = [...document.querySelectorAll((scope || '') + ' button')]
  .find(b => (b.textContent.trim() === text || b.getAttribute('aria-label') === text) && !b.disabled);
if (!button) return false;
button.click();
return true;
"""
CLICK = "const el = document.querySelector(arguments[0]); if (!el) return false; el.click(); return true;"
# Hands the script's `canvas` to the composer's file picker as a PNG named `name`, as
# choosing it there would, and answers the file's size through `done`.
CANVAS_INTO_PICKER = """
canvas.toBlob((blob) => {
  const picker = document.querySelector('.composer input[type=file]');
  const files = new DataTransfer();
  files.items.add(new File([blob], name, {type: 'image/png'}));
  picker.files = files.files;
  picker.dispatchEvent(new Event('change', {bubbles: true}));
  done(blob.size);
}, 'image/png');
"""
# A picture put into the composer's file picker, as choosing it there would. Noise keeps
# its file large, so that a slowed upload takes its time.
PICK_PICTURE = """
const [name, noisy] = arguments;
const done = arguments[arguments.length - 1];
const canvas = document.createElement('canvas');
canvas.width = 640; canvas.height = 400;
const context = canvas.getContext('2d');
context.fillStyle = '#af8c4f'; context.fillRect(0, 0, 640, 400);
if (noisy) {
  const image = context.getImageData(0, 0, 640, 400);
  for (let i = 0; i < image.data.length; i++) image.data[i] = (i * 2654435761 >>> 13) & 255;
  context.putImageData(image, 0, 0);
}
""" + CANVAS_INTO_PICKER
# The microphone's stand-in: a 440 Hz tone through the page's own audio graph.
SYNTH_MICROPHONE = """
navigator.mediaDevices.getUserMedia = async () => {
  const context = new AudioContext();
  const tone = context.createOscillator();
  tone.frequency.value = 440;
  const level = context.createGain();
  level.gain.value = 0.3;
  const out = context.createMediaStreamDestination();
  tone.connect(level).connect(out);
  tone.start();
  await context.resume();
  return out.stream;
};
return true;
"""
# The outbox as this account's stored list holds it.
STORED_OUTBOX = """
const done = arguments[arguments.length - 1];
const open = indexedDB.open('brindlemoor');
open.onerror = () => done(null);
open.onsuccess = () => {
  const db = open.result;
  if (!db.objectStoreNames.contains('kv')) { db.close(); done(null); return; }
  const get = db.transaction('kv', 'readonly').objectStore('kv').get('outbox:' + arguments[0]);
  get.onsuccess = () => { db.close(); done(get.result === undefined ? null : get.result.map(i => ({kind: i.kind, status: i.status}))); };
  get.onerror = () => { db.close(); done(null); };
};
"""
OUTBOX_STATUS = ("return [...document.querySelectorAll('.outbox-row .outbox-status')]"
                 ".map(s => s.textContent)")
GROUP_BADGE = """
const link = document.querySelector('a.group-row-link[href$="/chat/' + arguments[0] + '"]');
if (!link) return null;
const badge = link.querySelector('.ui-count-badge');
return badge ? badge.textContent : '0';
"""
SIDEBAR_BADGE = """
const link = [...document.querySelectorAll('nav[aria-label="Primary"] a')].find(a => a.getAttribute('href') === '/chat');
if (!link) return null;
const badge = link.querySelector('.ui-count-badge');
return badge ? badge.textContent : '0';
"""


class ChatScenario(ServiceCase):
    def setUp(self):
        super().setUp()
        if not X11_CLOSE:
            self.fail("BRINDLEMOOR_X11_CLOSE must name the close helper")
        api("DELETE", "_dev/faults")
        self.addCleanup(api, "DELETE", "_dev/faults")
        self.bus, self.watcher = panel(self)
        self.alerts = NotificationServer(self, self.bus)
        self.member = token_for(MEMBER)
        self.bea = token_for(BEA)
        # Read elsewhere before this start, so that the counts stay below the badges' "99+".
        for group in self.groups():
            if group["unread_count"] > 0:
                api("POST", f"api/chat-groups/{group['id']}/read", token=self.member)

    # --- the service's side -------------------------------------------------------------

    def latest(self, group, limit=20):
        return api("GET", f"api/chat-groups/{group}/messages?limit={limit}&version=2", token=self.member)

    def mine(self, group, kind):
        return [m for m in self.latest(group, 100) if m["user"]["id"] == self.my_id and m["type"] == kind]

    def groups(self):
        return api("GET", "api/chat-groups?page=1&per_page=100", token=self.member)["data"]

    # --- the notification server --------------------------------------------------------

    def click_alert(self, index):
        """The member clicks the alert that came `index`th."""
        self.assertEqual(self.alerts.notify_calls()[index][1], 0, "a new notification, not a replacement")
        self.alerts.click(index + 1)

    # --- the page -----------------------------------------------------------------------

    def at(self, s, address):
        try:
            return s.execute(ADDRESS) == address
        except WebDriverError:
            return False  # between two documents

    def open_session(self):
        s = self.session()
        s.set_script_timeout(60000)
        s.wait_script(BOOTED, what="the page")
        return s

    def hide_window(self, pid):
        window = wait_for(lambda: mapped_windows(pid), what="the window")[0]
        subprocess.run([X11_CLOSE, window], check=True, timeout=10)
        wait_for(lambda: not mapped_windows(pid), what="the window to hide in the tray")

    def sign_in(self, s):
        wait_for(lambda: self.at(s, "/login?redirect=%2F"), timeout=20, what="the sign-in page")
        wait_for(lambda: s.execute(FILL_INPUT, "input[autocomplete=email]", MEMBER), what="the e-mail field")
        self.assertTrue(s.execute(CLICK_BUTTON, "Send magic link"))
        code = lambda: api("GET", f"_dev/mailbox?email={MEMBER}")["code"]
        wait_for(lambda: s.execute(FILL_INPUT, "input[autocomplete=off]", code()), what="the code field")
        self.assertTrue(s.execute(CLICK_BUTTON, "Sign in"))
        wait_for(lambda: self.at(s, "/home"), timeout=20, what="the home page")
        s.wait_script(SIGNED_IN_FRAME, timeout=20, what="the signed-in frame")
        self.member = s.execute("return localStorage.getItem('tv.token')")
        self.my_id = api("GET", "api/users", token=self.member)["user"]["id"]

    def open_lounge(self, s):
        """Through the sidebar's Chat and the lounge's row, as a member would."""
        self.assertTrue(s.execute("const a = [...document.querySelectorAll('nav[aria-label=\"Primary\"] a')]"
                                  ".find(a => a.getAttribute('href') === '/chat'); if (!a) return false; a.click(); return true;"))
        wait_for(lambda: s.execute(CLICK, f'a.group-row-link[href$="/chat/{LOUNGE}"]'), timeout=30,
                 what="the lounge's row in the group list")
        wait_for(lambda: self.at(s, f"/chat/{LOUNGE}"), what="the lounge's address")
        s.wait_script("return document.querySelector('.composer textarea') !== null", timeout=30,
                      what="the lounge's composer")

    def wait_sent(self, kind, before, what):
        return wait_for(lambda: (lambda found: found[len(before):] if len(found) > len(before) else None)(
            self.mine(LOUNGE, kind)), timeout=60, what=what)

    def test_a_members_chat_from_sign_in_to_a_retried_upload(self):
        s = self.open_session()
        pid = program_pid(self.home)
        item = wait_for_item(self.watcher)
        menu = item.menu()
        self.sign_in(s)
        self.open_lounge(s)

        # A text.
        texts = self.mine(LOUNGE, "text")
        self.assertTrue(s.execute(FILL_INPUT, ".composer textarea", "Morning all, from the desktop"))
        self.assertTrue(s.execute(CLICK_BUTTON, "Send", ".composer"))
        text = self.wait_sent("text", texts, "the text at the service")[0]
        self.assertEqual(text["content"], "Morning all, from the desktop")
        s.wait_script(f"return !!document.getElementById('message-{text['id']}')", what="the text in the list")

        # A photo.
        images = self.mine(LOUNGE, "image")
        self.assertGreater(s.execute_async(PICK_PICTURE, "lounge.png", False), 0)
        photo = self.wait_sent("image", images, "the photo at the service")[0]
        self.assertEqual((photo["width"], photo["height"]), (640, 400))
        self.assertTrue(photo["media_url"])
        s.wait_script(f"return !!document.getElementById('message-{photo['id']}')", what="the photo in the list")

        # A voice note, recorded by the page from the tone.
        self.assertTrue(s.execute(SYNTH_MICROPHONE))
        # Clicked as a member does: the page's audio may start only from a real click.
        s.wait_script("const b = document.querySelector('.composer button[aria-label=\"Record voice note\"]');"
                      "return !!b && !b.disabled", what="the voice button")
        s.click('.composer button[aria-label="Record voice note"]')
        s.wait_script("const t = document.querySelector('.recorder [role=timer]');"
                      "return t && t.textContent.trim() >= '0:03'", timeout=40, what="three seconds recorded")
        s.click('.recorder button[aria-label="Send voice note"]')
        voices = self.wait_sent("audio", [], "the voice note at the service")
        voice = voices[-1]
        self.assertGreaterEqual(voice["duration_ms"], 1000)
        self.assertTrue(voice["waveform"])
        s.wait_script(f"return !!document.getElementById('message-{voice['id']}')", what="the voice note in the list")

        # Bea replies to the text and reacts to it; both show live.
        reply = api("POST", f"api/chat-groups/{LOUNGE}/messages",
                    {"type": "text", "content": "Morning! Coffee?", "reply_to_id": text["id"]}, token=self.bea)
        s.wait_script(f"const r = document.getElementById('message-{reply['id']}');"
                      "return !!r && r.textContent.includes('Morning! Coffee?') && r.textContent.includes('Morning all')",
                      timeout=20, what="the reply with its quote")
        api("PUT", f"api/chat-groups/{LOUNGE}/messages/{text['id']}/reaction", {"emoji": "\U0001F44D"}, token=self.bea)
        chip = s.wait_script(f"const c = document.querySelector('#message-{text['id']} .msg-reaction');"
                             "return c ? c.textContent : null", timeout=20, what="the reaction chip")
        self.assertIn("\U0001F44D", chip)

        # A message in another group: counted in the tray, the sidebar and the list, and alerted.
        def tooltip_count():
            match = re.fullmatch(r"Brindlemoor \u2014 (\d+) unread", item.tooltip_title())
            return int(match.group(1)) if match else None
        total = pump_until(tooltip_count, timeout=20, what="the unread total in the tooltip")
        sidebar = int(s.execute(SIDEBAR_BADGE))
        row = int(s.execute(GROUP_BADGE, WELCOME))
        alerts = len(self.alerts.notify_calls())
        api("POST", f"api/chat-groups/{WELCOME}/messages", {"type": "text", "content": "Lunch on Friday?"},
            token=self.bea)
        pump_until(lambda: tooltip_count() == total + 1, timeout=20,
                   what=f"the tooltip to count one more than {total}, not {item.tooltip_title()}")
        wait_for(lambda: s.execute(SIDEBAR_BADGE) == str(sidebar + 1), what="the sidebar's badge to count one more")
        wait_for(lambda: s.execute(GROUP_BADGE, WELCOME) == str(row + 1), what="the Welcome row to count one more")
        pump_until(lambda: len(self.alerts.notify_calls()) > alerts, timeout=20, what="the alert")
        alert = len(self.alerts.notify_calls()) - 1
        self.assertEqual(self.alerts.notify_calls()[alert][3:5], ["Bea Okafor \u00b7 Welcome", "Lunch on Friday?"])

        # The window hidden in the tray: the alert's click brings it back where it was.
        self.hide_window(pid)
        self.click_alert(alert)
        wait_for(lambda: mapped_windows(pid), what="the alert's click to show the window")
        self.assertTrue(self.at(s, f"/chat/{LOUNGE}"))
        # Hidden again: the group chosen in the tray menu opens in the window.
        self.hide_window(pid)
        menu.click_text(f"Welcome ({row + 1})")
        wait_for(lambda: mapped_windows(pid), what="the tray's group to show the window")
        wait_for(lambda: self.at(s, f"/chat/{WELCOME}"), what="the Welcome conversation")
        s.execute("history.back()")
        wait_for(lambda: self.at(s, f"/chat/{LOUNGE}"), what="back in the lounge")
        s.wait_script("return document.querySelector('.composer input[type=file]') !== null", what="the composer")

        # A photo that uploads slowly; the program is killed on the way.
        images = self.mine(LOUNGE, "image")
        api("PUT", "_dev/faults", {"upload_bytes_per_second": 1000})
        size = s.execute_async(PICK_PICTURE, "slow.png", True)
        self.assertGreater(size, 20_000, "the upload lasts long enough to be caught")
        s.wait_script("return [...document.querySelectorAll('.outbox-row .outbox-status')]"
                      ".some(t => /^Uploading/.test(t.textContent))", timeout=30, what="the upload under way")
        wait_for(lambda: s.execute_async(STORED_OUTBOX, MEMBER) == [{"kind": "image", "status": "uploading"}],
                 what="the photo in the stored outbox")
        os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not alive(pid), what="the program to die")
        s.close()
        wait_for(lambda: not of_home(self.home), timeout=20, what="every process of the killed run to end")
        api("DELETE", "_dev/faults")
        self.assertEqual(self.mine(LOUNGE, "image"), images, "nothing was posted")

        # Started again: the photo is back, failed, and goes once on Retry. The conversation is
        # opened by a full navigation right after the start, while the new page's outbox may
        # still be writing its list: one start is enough, as nothing of a page that was left
        # may hold the store.
        s = self.open_session()
        s.navigate(f"app://localhost/chat/{LOUNGE}")
        s.wait_script(BOOTED, what="the page again")
        statuses = s.wait_script(OUTBOX_STATUS, timeout=30, what="the restored photo")
        self.assertEqual(len(statuses), 1)
        self.assertTrue(statuses[0].startswith(NOT_SENT), statuses)
        self.assertTrue(s.execute("return !!document.querySelector('.outbox-bubble-error img.outbox-media-picture')"),
                        "the photo's preview is back")
        self.assertEqual(self.mine(LOUNGE, "image"), images, "nothing sent before Retry")
        self.assertTrue(s.execute(CLICK_BUTTON, "Retry", ".outbox-row"))

        def ended():
            shown = s.execute(OUTBOX_STATUS)
            return "sent" if not shown else shown[0] if "Retry" in shown[0] else None
        self.assertEqual(wait_for(ended, timeout=60, what="the retried photo to go or fail"), "sent")
        sent = self.mine(LOUNGE, "image")[len(images):]
        self.assertEqual(len(sent), 1, "sent exactly once")
        s.wait_script(f"return !!document.getElementById('message-{sent[0]['id']}')", what="the photo in the list")


if __name__ == "__main__":
    unittest.main()
