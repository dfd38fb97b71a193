"""The program under a driver that asks for its view at once."""
import os
import unittest

from harness import BOOTED, OUTPUT, DesktopTestCase

LATE_LOOP_READY = os.environ.get("BRINDLEMOOR_LATE_LOOP_READY", "")


class EarlyDriver(DesktopTestCase):
    def test_a_session_asked_for_before_the_loops_first_step_gets_the_main_view(self):
        if not LATE_LOOP_READY:
            self.fail("BRINDLEMOOR_LATE_LOOP_READY must name the preloaded library")
        # The driver connects once the web context listens; the windows come with the
        # loop's first step, which a busy machine (here the preloaded library) holds back.
        s = self.session(env={"LD_PRELOAD": LATE_LOOP_READY, "BRINDLEMOOR_LOOP_READY_DELAY_MS": "5000"})
        with open(os.path.join(OUTPUT.folder, "webdriver-1.log")) as f:
            self.assertIn("the first loop step is held back 5000 ms", f.read())
        # The session drives the program's own page in its main window.
        s.wait_script(BOOTED, what="the page")


if __name__ == "__main__":
    unittest.main()
