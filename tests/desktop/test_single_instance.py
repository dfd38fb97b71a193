"""One running copy per user, and what a second start hands over."""
import fcntl
import os
import signal
import socket
import struct
import subprocess
import threading
import time
import unittest

from dbus_tray import panel, wait_for_item
from harness import PATIENCE, DesktopTestCase, PROGRAM, printed, start_program, stop, wait_for


def visible_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brindlemoor$"],
                           capture_output=True, text=True, timeout=10)
    return [w for w in found.stdout.split() if w]


def read_handover(conn):
    """The arguments of one hand-over message, read off the socket."""
    def exactly(n):
        data = b""
        while len(data) < n:
            chunk = conn.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    body = exactly(struct.unpack("<I", exactly(4))[0])
    count, = struct.unpack_from("<I", body)
    at, texts = 4, []
    for _ in range(count + 1):
        size, = struct.unpack_from("<I", body, at)
        texts.append(body[at + 4:at + 4 + size].decode())
        at += 4 + size
    return texts[1:]


class StandInCopy:
    """Holds the lock and the socket of a running copy, and answers as `answer` says."""

    def __init__(self, home, answer):
        self.lock = open(os.path.join(home.runtime, "app.brindlemoor.desktop.lock"), "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(os.path.join(home.runtime, "app.brindlemoor.desktop.sock"))
        self.listener.listen(4)
        self.received = []
        self.thread = threading.Thread(target=answer, args=(self,), daemon=True)
        self.thread.start()

    def close(self):
        self.listener.close()
        self.lock.close()


class SingleInstance(DesktopTestCase):
    def start_primary(self, *args):
        primary = start_program(self.home, *args)
        self.addCleanup(stop, primary)
        sock = os.path.join(self.home.runtime, "app.brindlemoor.desktop.sock")
        wait_for(lambda: os.path.exists(sock), what="the running copy's socket")
        wait_for(lambda: visible_windows(), what="the running copy's window")
        return primary

    def test_a_second_start_exits_0_at_once_and_brings_the_window_back(self):
        primary = self.start_primary()
        # Hide the window as closing to the tray would.
        for w in visible_windows():
            subprocess.run(["xdotool", "windowunmap", w], timeout=10, check=True)
        wait_for(lambda: not visible_windows(), what="the window to hide")
        # It hands over and ends by itself; a second copy that kept running would time out here.
        second = subprocess.run([PROGRAM, "brindlemoor://chat/42"], env=self.home.env(),
                                capture_output=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(lambda: visible_windows(), what="the window shown again")
        self.assertIsNone(primary.poll())

    def test_eight_starts_at_once_make_one_running_copy(self):
        starts = [start_program(self.home) for _ in range(8)]
        for p in starts:
            self.addCleanup(stop, p)
        wait_for(lambda: sum(p.poll() is not None for p in starts) == 7, timeout=4 * PATIENCE,
                 what="seven copies to hand over and end")
        self.assertEqual([p.returncode for p in starts if p.poll() is not None], [0] * 7)
        running = [p for p in starts if p.poll() is None]
        self.assertEqual(len(running), 1)

    def test_after_the_running_copy_is_killed_the_next_start_runs(self):
        primary = self.start_primary()
        primary.send_signal(signal.SIGKILL)
        primary.wait(timeout=10)
        wait_for(lambda: not visible_windows(), what="the killed copy's window to go")
        successor = self.start_primary()
        # It is the running copy: a further start hands over to it and ends.
        third = subprocess.run([PROGRAM], env=self.home.env(), capture_output=True, timeout=PATIENCE)
        self.assertEqual(third.returncode, 0, third.stderr)
        self.assertIsNone(successor.poll(), "the new start became the running copy")

    def test_the_second_start_ends_with_0_only_once_the_running_copy_took_its_arguments(self):
        def slow_then_answers(copy):
            time.sleep(5)  # a busy running copy: longer than any short hand-over would wait
            conn, _ = copy.listener.accept()
            with conn:
                copy.received.append(read_handover(conn))
                conn.sendall(b"\x01")

        def ends_without_answering(copy):
            conn, _ = copy.listener.accept()
            with conn:
                copy.received.append(read_handover(conn))
            copy.close()

        sock = os.path.join(self.home.runtime, "app.brindlemoor.desktop.sock")
        with self.subTest("the running copy answers late"):
            copy = StandInCopy(self.home, slow_then_answers)
            self.addCleanup(copy.close)
            second = subprocess.run([PROGRAM, "brindlemoor://chat/42"], env=self.home.env(),
                                    capture_output=True, timeout=PATIENCE)
            copy.thread.join(timeout=PATIENCE)
            copy.close()
            os.unlink(sock)
            self.assertEqual(second.returncode, 0, second.stderr)
            self.assertEqual(copy.received, [[PROGRAM, "brindlemoor://chat/42"]])
        with self.subTest("the running copy ends without answering: the start runs in its place"):
            copy = StandInCopy(self.home, ends_without_answering)
            self.addCleanup(copy.close)
            second = start_program(self.home, "brindlemoor://chat/42")
            self.addCleanup(stop, second)
            copy.thread.join(timeout=PATIENCE)
            wait_for(lambda: second.poll() is not None or visible_windows(), what="the start's own window")
            self.assertIsNone(second.poll(), printed(second))
            self.assertEqual(copy.received, [[PROGRAM, "brindlemoor://chat/42"]])


class WhileTheRunningCopyEnds(DesktopTestCase):
    def test_a_start_during_the_running_copys_exit_runs(self):
        _, watcher = panel(self)
        # Its way out as slow as a busy disk and bus make it (a hook of the tests' build).
        primary = start_program(self.home, "--automation", env={"BRINDLEMOOR_TEST_EXIT_DELAY_MS": "3000"})
        self.addCleanup(stop, primary)
        wait_for(visible_windows, what="the running copy's window")
        wait_for_item(watcher).menu().click_text("Quit Brindlemoor")
        wait_for(lambda: b"the run has ended" in printed(primary), what="the running copy to be on its way out")
        second = start_program(self.home, "brindlemoor://chat/42")
        self.addCleanup(stop, second)
        self.assertEqual(primary.wait(timeout=PATIENCE), 0)
        wait_for(lambda: second.poll() is not None or visible_windows(), what="the second start's window")
        self.assertIsNone(second.poll(), printed(second))
        # It is the running copy now.
        third = subprocess.run([PROGRAM], env=self.home.env(), capture_output=True, timeout=PATIENCE)
        self.assertEqual(third.returncode, 0, third.stderr)
        self.assertIsNone(second.poll())


class WithoutRuntimeFolder(DesktopTestCase):
    def test_a_squatted_folder_in_tmp_does_not_give_two_copies(self):
        squat = f"/tmp/brindlemoor-{os.getuid()}"
        if os.path.lexists(squat):
            self.skipTest(f"{squat} exists already")
        # Another local user made the folder first.
        os.mkdir(squat, 0o700)
        self.addCleanup(os.rmdir, squat)
        if os.getuid() == 0:
            os.chown(squat, 65534, 65534)
        else:
            os.chmod(squat, 0o777)
        env = self.home.env()
        del env["XDG_RUNTIME_DIR"]
        first = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, first)
        wait_for(visible_windows, what="the first copy's window")
        second = subprocess.Popen([PROGRAM, "brindlemoor://chat/42"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(stop, second)
        wait_for(lambda: second.poll() is not None or len(visible_windows()) > 1,
                 what="the second start to hand over, or to show a window of its own")
        self.assertEqual(second.poll(), 0, "the second start handed over and ended")
        self.assertIsNone(first.poll())
        self.assertEqual(len(visible_windows()), 1)


if __name__ == "__main__":
    unittest.main()
