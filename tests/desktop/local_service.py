"""The local community service on the loopback ports the program is built for, the calls
a desktop test makes to it as a member's other device would, and a member signed in
through it in the program's page."""
import json
import os
import signal
import socket
import subprocess
import time
import urllib.parse
import urllib.request

from harness import BOOTED, OUTPUT, PATIENCE, DesktopTestCase, wait_for

SERVICE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "test-service")
SERVICE_PORT = 8787
REALTIME_PORT = 8788
SERVICE = f"http://127.0.0.1:{SERVICE_PORT}/"
READY = b"ready at http://127.0.0.1:"
# What a finished sign-in leaves in the page's local storage: the token, the address, and
# any further stored values (arguments[2]).
SIGN_IN = """
localStorage.setItem('tv.token', arguments[0]);
localStorage.setItem('tv.email', arguments[1]);
for (const [key, value] of Object.entries(arguments[2] || {})) localStorage.setItem(key, value);
"""


def port_free(port):
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


class LocalService:
    """Started on the program's ports (waiting for them to be free, and trying again when
    another run takes them first); `extra` are further options of the service."""

    def __init__(self, *extra, attempts=5):
        for attempt in range(attempts):
            for port in (SERVICE_PORT, REALTIME_PORT):
                wait_for(lambda: port_free(port), timeout=240, what=f"loopback port {port} to be free")
            output = self._start(extra)
            if output is None:
                return
            if b"EADDRINUSE" not in output or attempt == attempts - 1:
                raise AssertionError(f"the test service did not start:\n{output.decode(errors='replace')}")

    def _start(self, extra):
        """None once the service is ready, else what it printed before it ended. What it
        prints goes to a log of its own, so that it never waits on a full pipe."""
        with OUTPUT.file("service") as log:
            self.process = subprocess.Popen(
                ["npm", "start", "--silent", "--", "--port", str(SERVICE_PORT), "--realtime-port",
                 str(REALTIME_PORT), *extra],
                cwd=SERVICE_DIR, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
            self.log = log.name

        def printed():
            with open(self.log, "rb") as f:
                return f.read()
        deadline = time.monotonic() + 60
        while READY not in printed():
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                return printed()
            time.sleep(0.05)
        return None

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=10)


def api(method, path, body=None, token=None):
    """One call of the service's API; answers the envelope's data."""
    request = urllib.request.Request(SERVICE + path, method=method,
                                     data=json.dumps(body).encode() if body is not None else None)
    request.add_header("Accept", "application/json")
    if body is not None:
        request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", f"Bearer {token}")
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)["data"]


# A member's network between the service and the program: each answer, once composed, and
# each realtime frame takes 100 ms ± 50 % on its way, in order per connection. Loopback
# alone hides every race between a fetch and a change.
NETWORK = {"base_ms": 100, "jitter": 0.5, "seed": 1}


def network_option(network=NETWORK):
    """The service's command-line option for `network`, for `ServiceCase.service_options`."""
    return ("--network", f"{network['base_ms']}:{network.get('jitter', 0)}:{network.get('seed', 1)}")


def set_network(network=NETWORK):
    """Puts `network` (None: none) between the service and its clients from the next answer
    on; clears the other faults."""
    api("PUT", "_dev/faults", {"network": network})


def token_for(email):
    """Signs in through the service's mailbox, as the sign-in page would; the bearer token."""
    api("POST", "api/auth/send-magic-link", {"email": email})
    code = api("GET", f"_dev/mailbox?email={urllib.parse.quote(email)}")["code"]
    return api("POST", "api/auth/swap-code-for-token", {"email": email, "code": code})["token"]


def subscribers(channel):
    """How many connections listen on a realtime channel."""
    return api("GET", f"_dev/realtime/subscribers?channel={urllib.parse.quote(channel)}")["subscribers"]


def joined(channel):
    """How many times a connection has joined a realtime channel since the service started."""
    return api("GET", f"_dev/realtime/subscribers?channel={urllib.parse.quote(channel)}")["joined"]


def open_signed_in(s, email, path, token=None, stored=None, timeout=PATIENCE):
    """The started page of session `s` given the sign-in of `email` (through the service's
    mailbox unless `token` is given) and further `stored` values, then opened at `path`
    and started again; answers the token."""
    token = token or token_for(email)
    s.wait_script(BOOTED, timeout=timeout, what="the page")
    s.execute(SIGN_IN, token, email, stored or {})
    s.navigate("app://localhost" + path)
    s.wait_script(BOOTED, timeout=timeout, what="the page again")
    return token


class ServiceCase(DesktopTestCase):
    """Tests that share one run of the local service, stopped after the last of them."""

    @classmethod
    def service_options(cls):
        """Further options of the service."""
        return ()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.service = LocalService(*cls.service_options())
        cls.addClassCleanup(cls.service.stop)
