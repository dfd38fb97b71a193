"""The shell's services as the page calls them through its channel: the native fetch
against loopback servers, the URL opener with a recording mail handler, notifications
to a recording notification server, the web view's zoom, and the window and app
questions."""
import base64
import hashlib
import http.server
import os
import subprocess
import threading
import unittest

from dbus_tray import pump_until, session_bus
from harness import BOOTED, PROGRAM_VERSION, DesktopTestCase, INVOKE, wait_for
from notification_server import NotificationServer


# A whole native fetch as the page makes it: the request (with its body as bytes
# when there is one), the head, then the body chunk by chunk. Answers the head and
# the body in base64, or {error} with the text the page sees.
NATIVE_FETCH = """
const [method, url, headers, bodyBase64] = arguments;
const done = arguments[arguments.length - 1];
const channel = async (command, body, contentType, extra) => {
  const h = {'Content-Type': contentType};
  if (extra) h['Brindlemoor-Args'] = encodeURIComponent(JSON.stringify(extra));
  const r = await fetch('ipc://localhost/' + encodeURIComponent(command), {method: 'POST', body, headers: h});
  const bytes = new Uint8Array(await r.arrayBuffer());
  if (r.status !== 200) throw new TextDecoder().decode(bytes);
  if ((r.headers.get('Content-Type') || '').startsWith('application/octet-stream')) return bytes;
  return JSON.parse(new TextDecoder().decode(bytes) || 'null');
};
const json = (command, args) => channel(command, JSON.stringify(args), 'application/json');
(async () => {
  const request = {method, url, headers};
  const rid = bodyBase64 === null
    ? await json('plugin:http|fetch', request)
    : await channel('plugin:http|fetch', Uint8Array.from(atob(bodyBase64), c => c.charCodeAt(0)),
                    'application/octet-stream', request);
  const head = await json('plugin:http|fetch_send', {rid});
  const parts = [];
  for (;;) {
    const chunk = await json('plugin:http|fetch_read_body', {rid: head.bodyRid});
    if (chunk === null) break;
    parts.push(chunk);
  }
  let text = '';
  for (const part of parts) {
    for (let i = 0; i < part.length; i += 0x8000) text += String.fromCharCode(...part.subarray(i, i + 0x8000));
  }
  done({head, body: btoa(text)});
})().catch(e => done({error: String(e)}));
"""

PAYLOAD = bytes(range(256)) * 64 + os.urandom(300_000)


def visible():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brindlemoor$"],
                          capture_output=True, text=True, timeout=10).stdout.split()


class Recorder(http.server.BaseHTTPRequestHandler):
    """Answers the test's routes and counts every request that reaches it."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.seen.append(self.path)
        if self.path == "/payload":
            self.answer(203, [("Content-Type", "application/octet-stream"), ("X-Answer", "one; two=\"3\"")], PAYLOAD,
                        reason="Partly Yours")
        elif self.path.startswith("/away?"):
            self.answer(302, [("Location", self.path[len("/away?"):])], b"")
        else:
            self.answer(404, [], b"nothing here")

    def do_POST(self):
        self.server.seen.append(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.answer(200, [("X-Type", self.headers.get("Content-Type", "<none>"))], hashlib.sha256(body).hexdigest().encode())

    def answer(self, status, headers, body, reason=None):
        self.send_response(status, reason)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(host):
    server = http.server.ThreadingHTTPServer((host, 0), Recorder)
    server.seen = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class PageCase(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.bus = session_bus()

    def start(self):
        s = self.session()
        s.wait_script(BOOTED, what="the page")
        return s

    def invoke(self, s, command, args=None):
        return s.execute_async(INVOKE, command, args or {})


class NativeFetch(PageCase):
    def setUp(self):
        super().setUp()
        self.server = serve("127.0.0.1")
        # 127.0.0.2 is loopback too, but outside the scope.
        self.outside = serve("127.0.0.2")
        for server in (self.server, self.outside):
            self.addCleanup(server.server_close)
            self.addCleanup(server.shutdown)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def test_a_fetch_returns_status_headers_and_body_byte_for_byte(self):
        s = self.start()
        answer = s.execute_async(NATIVE_FETCH, "GET", self.base + "/payload", [["X-Asked", "yes"]], None)
        self.assertNotIn("error", answer)
        head = answer["head"]
        self.assertEqual((head["status"], head["statusText"], head["url"]), (203, "Partly Yours", self.base + "/payload"))
        self.assertIn(["X-Answer", "one; two=\"3\""], head["headers"])
        self.assertEqual(base64.b64decode(answer["body"]), PAYLOAD)

        sent = bytes(range(256)) * 8
        posted = s.execute_async(NATIVE_FETCH, "POST", self.base + "/upload", [["Content-Type", "image/png"]],
                                 base64.b64encode(sent).decode())
        self.assertNotIn("error", posted)
        self.assertEqual(base64.b64decode(posted["body"]).decode(), hashlib.sha256(sent).hexdigest())
        self.assertIn(["X-Type", "image/png"], posted["head"]["headers"])

    def test_addresses_outside_the_scope_reject_with_the_exact_text(self):
        s = self.start()
        outside = f"http://127.0.0.2:{self.outside.server_address[1]}/private"
        for url, via in [("https://unlisted.invalid/x", None), (outside, None),
                         (self.base + "/away?" + outside, outside)]:
            answer = s.execute_async(NATIVE_FETCH, "GET", url, [], None)
            self.assertEqual(answer, {"error": "url not allowed on the configured scope: " + (via or url)})
        self.assertEqual(self.outside.seen, [])
        self.assertEqual(self.server.seen, ["/away?" + outside])


class Opener(PageCase):
    def setUp(self):
        super().setUp()
        self.record = os.path.join(self.home.root, "opened.txt")
        self.home.handle_links(["x-scheme-handler/mailto"],
                               f"printf '%s' \"$1\" > '{self.record}.part' && mv '{self.record}.part' '{self.record}'")

    def test_a_mail_link_reaches_the_default_handler_and_a_file_is_refused(self):
        s = self.start()
        # Shell syntax in the address stays text: the handler gets it as one argument.
        link = "mailto:ada@example.com?subject=Hello%20there&body=a;b$(id)`id`'q'\"&x=%0A"
        self.assertEqual(self.invoke(s, "plugin:opener|open_url", {"url": link}), {"value": None})
        wait_for(lambda: os.path.exists(self.record), what="the handler to run")
        with open(self.record) as f:
            self.assertEqual(f.read(), link)
        self.assertEqual(self.invoke(s, "plugin:opener|open_url", {"url": "file:///etc/passwd"}),
                         {"error": "Not allowed to open url file:///etc/passwd"})


class Notifications(PageCase):
    def test_a_notification_reaches_the_server_with_its_title_and_body(self):
        server = NotificationServer(self, self.bus)
        s = self.start()
        self.assertEqual(self.invoke(s, "plugin:notification|is_permission_granted"), {"value": True})
        self.assertEqual(self.invoke(s, "plugin:notification|request_permission"), {"value": "granted"})
        answer = self.invoke(s, "plugin:notification|notify",
                             {"options": {"title": "Book club", "body": "Ada: see you <b>at</b> 8 & bring tea"}})
        self.assertEqual(answer, {"value": None})
        pump_until(server.notices, what="the notification")
        self.assertEqual(server.notices(), [("Book club", "Ada: see you <b>at</b> 8 & bring tea")])

        # A click on it brings the window back: unmapped behind the program's back, it is mapped again.
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brindlemoor$"],
                                capture_output=True, text=True, timeout=10).stdout.split()[0]
        subprocess.run(["xdotool", "windowunmap", window], check=True, timeout=10)
        wait_for(lambda: not visible(), what="the window to go")
        server.click(1)
        wait_for(visible, what="the window back after the click")

    def test_without_a_server_permission_is_denied(self):
        s = self.start()
        self.assertEqual(self.invoke(s, "plugin:notification|is_permission_granted"), {"value": False})
        self.assertEqual(self.invoke(s, "plugin:notification|permission_state"), {"value": "denied"})


class WindowAndZoom(PageCase):
    def test_the_zoom_factor_changes_the_page_and_the_window_answers(self):
        s = self.start()
        width = s.execute("return window.innerWidth")
        self.assertEqual(self.invoke(s, "plugin:webview|set_webview_zoom", {"value": 1.35}), {"value": None})
        zoomed = s.wait_script("return window.innerWidth !== arguments[0] && window.innerWidth", what="the zoom")
        self.assertAlmostEqual(zoomed, width / 1.35, delta=2)
        # The window's own zoom keys step from wherever the factor is, and Ctrl+0 resets it.
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brindlemoor$"],
                                capture_output=True, text=True, timeout=10).stdout.split()[0]
        subprocess.run(["xdotool", "key", "--window", window, "ctrl+plus"], check=True, timeout=10)
        stepped = s.wait_script(f"return window.innerWidth !== {zoomed} && window.innerWidth", what="Ctrl+plus")
        self.assertAlmostEqual(stepped, width / 1.5, delta=2)
        subprocess.run(["xdotool", "key", "--window", window, "ctrl+0"], check=True, timeout=10)
        s.wait_script(f"return window.innerWidth === {width}", what="Ctrl+0")
        self.assertTrue(self.invoke(s, "plugin:webview|set_webview_zoom", {"value": -1})["error"])

        self.assertEqual(self.invoke(s, "plugin:window|title"), {"value": "Brindlemoor"})
        self.assertEqual(self.invoke(s, "plugin:window|set_title", {"value": "Brindlemoor — Chat"}), {"value": None})
        self.assertEqual(self.invoke(s, "plugin:window|title"), {"value": "Brindlemoor — Chat"})
        self.assertEqual(self.invoke(s, "plugin:window|is_visible"), {"value": True})
        self.assertEqual(self.invoke(s, "plugin:window|get_all_windows"), {"value": ["main"]})
        size = self.invoke(s, "plugin:window|inner_size")["value"]
        self.assertEqual(size["width"], width)
        self.assertEqual(self.invoke(s, "plugin:window|set_focus"), {"value": None})
        self.assertEqual(self.invoke(s, "plugin:app|version"), {"value": PROGRAM_VERSION})
        self.assertEqual(self.invoke(s, "plugin:app|identifier"), {"value": "app.brindlemoor.desktop"})


if __name__ == "__main__":
    unittest.main()
