"""Chat in the real program against the local service on a network (answers and realtime
frames 100 ms ± 50 % on their way): a fetch's answer is composed and held on its way while
a change happens, then lands, and the change must still show. The member's reply sent while
reading an older stretch stays once "Jump to latest" lands; another member's deletion
during an older-page fetch stays once that page lands."""
from harness import FILL_INPUT, wait_for
from local_service import NETWORK, ServiceCase, api, network_option, token_for
from test_chat_scenario import CLICK_BUTTON
from test_conversation_webkit import ROWS, TO_BOTTOM, open_conversation
from test_sign_in_tray import MEMBER

OTHER = "bea@brindlemoor.test"
BIG = 7
MESSAGES = f"api/chat-groups/{BIG}/messages"
ROW_TEXT = "const r = document.getElementById('message-' + arguments[0]); return r ? r.textContent : null;"
TEXT_SHOWN = "return document.body.textContent.includes(arguments[0]);"
JUMP = "return document.querySelector('.ml-jump') !== null;"
CLICK_JUMP = "document.querySelector('.ml-jump').click();"
TO_TOP = "document.querySelector('.cv-scroller').scrollTop = 0;"
FIRST_ROW = "const r = document.querySelector(\"" + ROWS + "\"); return r ? Number(r.id.slice(8)) : 0;"


class NetworkRacesInTheProgram(ServiceCase):
    @classmethod
    def service_options(cls):
        return network_option()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.member = token_for(MEMBER)
        cls.other = token_for(OTHER)

    def tearDown(self):
        api("PUT", "_dev/faults", {"network": NETWORK})
        super().tearDown()

    def open(self, path):
        return open_conversation(self.session(), self.member, path)

    def hold_answers(self):
        """Answers to the group's page fetches are composed, then held on their way."""
        api("PUT", "_dev/faults", {"network": NETWORK, "hold_answers_path": MESSAGES})

    def held(self):
        return api("GET", "_dev/faults")["held_answers"]

    def release(self):
        api("PUT", "_dev/faults", {"network": NETWORK})

    def post(self, text):
        return api("POST", MESSAGES, {"type": "text", "content": text}, token=self.other)

    def newest(self):
        return api("GET", f"{MESSAGES}?limit=1&version=2", token=self.member)[-1]

    def test_reply_from_an_older_stretch_stays_after_jump_to_latest(self):
        older = self.newest()["id"] - 600
        s = self.open(f"/chat/{BIG}?message={older}")
        wait_for(lambda: s.execute(JUMP), what="the jump button")
        self.hold_answers()
        s.execute(CLICK_JUMP)
        wait_for(lambda: self.held() >= 1, what="the newest page composed")
        text = "My reply from an older stretch"
        self.assertTrue(s.execute(FILL_INPUT, ".composer textarea", text))
        self.assertTrue(s.execute(CLICK_BUTTON, "Send", ".composer"))
        # The send's answer has come once the group list names it as the latest message.
        wait_for(lambda: s.execute("return [...document.querySelectorAll('.group-row')]"
                                   ".some(r => r.textContent.includes(arguments[0]))", text),
                 what="the send's answer")
        self.release()
        sent = self.newest()
        self.assertEqual(sent["content"], text)
        wait_for(lambda: not s.execute(JUMP), what="the jump to land")
        wait_for(lambda: (s.execute(TO_BOTTOM), s.execute(ROW_TEXT, sent["id"]))[1], what="the reply in the conversation")
        self.assertIn(text, s.execute(ROW_TEXT, sent["id"]) or "", "the reply still shows")
        recent = api("GET", f"{MESSAGES}?limit=5&version=2", token=self.member)
        self.assertEqual([m["id"] for m in recent if m["content"] == text], [sent["id"]], "sent once")

    def test_deletion_during_an_older_page_fetch_stays(self):
        doomed = self.post("Deleted while an older page travels")
        s = self.open(f"/chat/{BIG}")
        wait_for(lambda: s.execute(ROW_TEXT, doomed["id"]), what="the message to delete")
        first = s.execute(FIRST_ROW)
        self.hold_answers()
        s.execute(TO_TOP)
        wait_for(lambda: self.held() >= 1, what="an older page composed")
        api("DELETE", f"{MESSAGES}/{doomed['id']}", token=self.other)
        wait_for(lambda: "Deleted while an older page travels" not in (s.execute(ROW_TEXT, doomed["id"]) or ""),
                 what="the deletion to arrive")
        self.release()
        wait_for(lambda: s.execute(FIRST_ROW) < first, what="the older page to land")
        wait_for(lambda: (s.execute(TO_BOTTOM), s.execute(ROW_TEXT, doomed["id"]))[1], what="the deleted message's row")
        self.assertNotIn("Deleted while an older page travels", s.execute(ROW_TEXT, doomed["id"]))
        self.assertFalse(s.execute(TEXT_SHOWN, "Deleted while an older page travels"))

