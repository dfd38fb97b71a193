"""Links of the program's scheme that a second start hands over move the running
copy's page to the link's address, without loading the page again."""
import subprocess
import unittest

from harness import BOOTED, PATIENCE, DesktopTestCase, PROGRAM, wait_for, WebDriverError

ADDRESS = "return location.pathname + location.search"
SIGN_IN = ("localStorage.setItem('tv.token', 'member-token');"
           "localStorage.setItem('tv.email', 'ann@example.com');")


class DeepLinkRouting(DesktopTestCase):
    def hand_over(self, link):
        second = subprocess.run([PROGRAM, link], env=self.home.env(), capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)

    def wait_at(self, session, address):
        def there():
            try:
                return session.execute(ADDRESS) == address and session.execute(BOOTED)
            except WebDriverError:
                return False  # between two documents
        wait_for(there, what=f"the page at {address}")

    def load(self, session, path):
        session.navigate("app://localhost" + path)
        wait_for(lambda: session.execute(BOOTED), what="the page")

    def test_a_second_start_routes_the_running_page(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        s.execute(SIGN_IN)
        self.load(s, "/home")
        self.wait_at(s, "/home")
        s.execute("window.__samePage = true")

        self.hand_over("brindlemoor://chat/42")
        self.wait_at(s, "/chat/42")
        # The frame stands, whichever page the address shows, and the address is the router's.
        self.assertTrue(s.execute("return document.querySelector('.app-frame') !== null"))
        self.assertTrue(s.execute("return window.__samePage === true"))

        self.hand_over("brindlemoor://post?post_id=3&post_comment_id=9&comment_id=4")
        self.wait_at(s, "/post/3?comment=9")
        self.assertTrue(s.execute("return window.__samePage === true"))

    def test_signed_out_the_link_waits_behind_the_sign_in_page(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        self.hand_over("brindlemoor://chat/42?message=7")
        self.wait_at(s, "/login?redirect=%2Fchat%2F42%3Fmessage%3D7")
        s.execute("window.__samePage = true")
        self.hand_over("brindlemoor://settings/display/")
        self.wait_at(s, "/login?redirect=%2Fsettings%2Fdisplay")
        self.assertTrue(s.execute("return window.__samePage === true"))


if __name__ == "__main__":
    unittest.main()
