"""The harness itself, with stand-ins for the program: a session the driver does not make
is asked for once more after the half-started program is ended, a program that ends during
its start fails at once, and a failing test leaves its processes' output behind."""
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

from harness import OUTPUT, DesktopTestCase, Session, alive, children, keep_stacks, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))


def stand_in(home, name, body):
    """An executable shell script in the test's home, standing in for the program."""
    path = os.path.join(home.root, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)
    return path


def read(path):
    with open(path) as f:
        return f.read()


def driver_logs():
    folder = OUTPUT.folder
    return [read(os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.startswith("webdriver-")]


class SessionStart(DesktopTestCase):
    def test_a_start_that_never_answers_is_asked_for_once_more_then_fails(self):
        record = os.path.join(self.home.root, "pids")
        hang = stand_in(self.home, "hang", f'echo "starting $$" >&2\necho $$ >> {record}\nexec sleep 600\n')
        told = io.StringIO()
        with self.assertRaises(AssertionError) as failed, contextlib.redirect_stderr(told):
            Session(self.home, program=hang, timeout=3)
        self.assertIn("did not make its session within 3 s", str(failed.exception))
        self.assertIn("at the second request too", str(failed.exception))
        first, second = (int(p) for p in read(record).split())
        self.assertIn(f"the program it started (pid {first})", told.getvalue())
        self.assertIn("ended it, asking the driver once more", told.getvalue())
        self.assertFalse(alive(first), "the first start was ended before the second request")
        self.assertFalse(alive(second))
        self.assertEqual(driver_logs(), [f"starting {first}\n", f"starting {second}\n"])

    def test_a_program_that_ends_during_its_start_fails_at_once(self):
        ends = stand_in(self.home, "ends", 'echo "cannot open the display" >&2\nsleep 1\nexit 1\n')
        with self.assertRaises(AssertionError) as failed:
            Session(self.home, program=ends)
        self.assertIn("ended before its session was made", str(failed.exception))
        self.assertEqual(driver_logs(), ["cannot open the display\n"], "asked for once, its output kept")


class Stacks(DesktopTestCase):
    def test_the_stacks_of_a_program_and_its_children_are_kept(self):
        parent = subprocess.Popen(["sh", "-c", "sleep 600 & wait"])
        self.addCleanup(parent.wait, 10)
        self.addCleanup(parent.kill)
        child = wait_for(lambda: children(parent.pid), what="the child")[0]
        self.addCleanup(os.kill, child, 9)
        told = keep_stacks(parent.pid)
        path = told.rsplit(" ", 1)[1]
        self.assertEqual(os.path.dirname(path), OUTPUT.folder)
        kept = read(path)
        for pid in (parent.pid, child):
            self.assertRegex(kept, rf"=== {pid} \S+: main thread .* s waiting for one\n")
        self.assertRegex(kept, r"#0 .*(nanosleep|wait)")


# A test file of its own, run as CMake runs one, with a stand-in for the program.
FAILING_AND_PASSING = """
import unittest
from harness import DesktopTestCase, start_program

class Two(DesktopTestCase):
    def test_fails(self):
        start_program(self.home).wait(timeout=30)
        self.fail("as planned")

    def test_passes(self):
        start_program(self.home).wait(timeout=30)
"""


class LeftBehind(DesktopTestCase):
    def run_file(self, source):
        folder = tempfile.mkdtemp(prefix="bm-inner-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder], check=False)
        with open(os.path.join(folder, "test_inner.py"), "w") as f:
            f.write(textwrap.dedent(source))
        program = stand_in(self.home, "program", 'echo "the program says why" >&2\n')
        logs = os.path.join(folder, "logs")
        env = dict(os.environ, PYTHONPATH=HERE, BRINDLEMOOR_PROGRAM=program, BRINDLEMOOR_TEST_LOGS=logs)
        ran = subprocess.run([sys.executable, "-m", "unittest", "test_inner"], cwd=folder, env=env,
                             capture_output=True, text=True, timeout=120)
        return ran, logs

    def test_a_failing_test_keeps_its_processes_output_and_a_passing_one_none(self):
        ran, logs = self.run_file(FAILING_AND_PASSING)
        self.assertNotEqual(ran.returncode, 0)
        self.assertEqual(os.listdir(logs), ["Two.test_fails"])
        self.assertEqual(read(os.path.join(logs, "Two.test_fails", "program-1.log")), "the program says why\n")
        self.assertIn(f"kept in {os.path.join(logs, 'Two.test_fails')}", ran.stderr)
        self.assertIn("    the program says why", ran.stderr)

    def test_a_run_with_nothing_failed_leaves_nothing(self):
        ran, logs = self.run_file(FAILING_AND_PASSING.replace('self.fail("as planned")', ""))
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertFalse(os.path.exists(logs))


if __name__ == "__main__":
    unittest.main()
