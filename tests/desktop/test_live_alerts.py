"""Live chat in the real program against the local community service and its realtime
server: another member's message raises the group's unread count (as the tray menu shows
it) and reaches a recording notification server with the sender and group as title and
the message as body; a blocked member's message is dropped; with previews hidden the
alert names only the group."""
import json
import unittest

from dbus_tray import panel, pump_until, wait_for_item
from harness import SIGNED_IN_FRAME, wait_for
from local_service import ServiceCase, api, open_signed_in, subscribers, token_for
from notification_server import NotificationServer

MEMBER = "member@brindlemoor.test"
BEA = "bea@brindlemoor.test"
GUS = "gus@brindlemoor.test"  # blocked by the member in the seed
WELCOME = 1


class LiveAlerts(ServiceCase):
    def setUp(self):
        super().setUp()
        self.bus, self.watcher = panel(self)
        self.alerts = NotificationServer(self, self.bus)
        self.bea = token_for(BEA)
        self.gus = token_for(GUS)

    def signed_in(self, alert_prefs=None):
        """The program signed in as the member through its stored token, its sync on every group."""
        s = self.session()
        token = open_signed_in(s, MEMBER, "/home",
                               stored={"tv.alerts": json.dumps(alert_prefs)} if alert_prefs else None)
        s.wait_script(SIGNED_IN_FRAME, what="the signed-in frame")
        wait_for(lambda: subscribers(f"App.Models.Group.{WELCOME}") > 0,
                 what="the page to join the group's channel")
        return s, token

    def post(self, token, content):
        api("POST", f"api/chat-groups/{WELCOME}/messages", {"type": "text", "content": content}, token=token)

    def welcome_unread(self, token):
        return next(g["unread_count"] for g in api("GET", "api/chat-groups?page=1&per_page=100", token=token)["data"]
                    if g["id"] == WELCOME)

    def test_another_members_message_counts_and_alerts_and_a_blocked_ones_is_dropped(self):
        _, token = self.signed_in()
        before = self.welcome_unread(token)
        menu = wait_for_item(self.watcher).menu()

        self.post(self.bea, "Tea at four?")
        pump_until(lambda: self.alerts.notices(), what="the alert")
        self.assertEqual(self.alerts.notices(), [("Bea Okafor \u00b7 Welcome", "Tea at four?")])
        pump_until(lambda: f"Welcome ({before + 1})" in menu.entries(),
                   what="the tray menu to show one more unread in the group")

        # Events keep their order on the connection: once the next one is in, the blocked one was seen.
        self.post(self.gus, "You cannot see me")
        self.post(self.bea, "Bring biscuits")
        pump_until(lambda: len(self.alerts.notices()) == 2, what="the second alert")
        self.assertEqual(self.alerts.notices()[1], ("Bea Okafor \u00b7 Welcome", "Bring biscuits"))
        pump_until(lambda: f"Welcome ({before + 2})" in menu.entries(),
                   what="the tray menu to count the second message only")

    def test_with_previews_hidden_the_alert_names_only_the_group(self):
        self.signed_in(alert_prefs={"hidePreviews": True})
        self.post(self.bea, "A secret plan")
        pump_until(lambda: self.alerts.notices(), what="the alert")
        self.assertEqual(self.alerts.notices(), [("Brindlemoor", "New message in Welcome")])


if __name__ == "__main__":
    unittest.main()
