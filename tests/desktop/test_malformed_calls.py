"""Malformed calls from inside the page to every command of the channel: raw bytes, an
empty body, broken JSON, a JSON array, string, number and null, a nest 3,000 deep,
arguments of the wrong kind and a text body. Every one is answered with a failure text,
the program runs on, and no dialog opens."""
import os
import re
import subprocess
import unittest

from harness import BOOTED, DesktopTestCase, INVOKE, program_pid, alive, wait_for

CONTRACT = os.path.join(os.path.dirname(__file__), "..", "..", "platform", "CHANNEL.md")

# One value of a kind that no command takes for each key any command reads, so that a
# command with arguments fails on its first one.
WRONG_KINDS = {
    "count": "x", "groups": 5, "paused": "x", "pending": "x", "mode": 5, "png": "x", "method": 5, "url": 5,
    "headers": "x", "rid": "x", "options": 5, "value": "x", "label": 5, "x": "x", "y": "x", "event": 5,
    "eventId": "x", "code": "x", "onEvent": 5, "path": 5, "width": "x", "height": "x", "image": "x",
}

# Sends each case to the command; answers [status, text] per case.
SEND_ALL = """
const [command, wrongKinds] = arguments;
const done = arguments[arguments.length - 1];
const bytes = new Uint8Array(256).map((_, i) => i);
const cases = [
  ['raw bytes', 'application/octet-stream', bytes],
  ['empty body', 'application/json', ''],
  ['broken JSON', 'application/json', '{"rid": '],
  ['array', 'application/json', '[1, 2]'],
  ['string', 'application/json', '"rid"'],
  ['number', 'application/json', '7'],
  ['null', 'application/json', 'null'],
  ['3000 deep', 'application/json', '['.repeat(3000) + ']'.repeat(3000)],
  ['text body', 'text/plain;charset=UTF-8', '{}'],
];
if (wrongKinds) cases.push(['wrong kinds', 'application/json', JSON.stringify(wrongKinds)]);
(async () => {
  const answers = [];
  for (const [name, type, body] of cases) {
    try {
      const r = await fetch('ipc://localhost/' + encodeURIComponent(command),
                            {method: 'POST', headers: {'Content-Type': type}, body});
      answers.push([name, r.status, await r.text()]);
    } catch (e) {
      answers.push([name, 0, 'fetch failed: ' + e]);
    }
  }
  done(answers);
})();
"""


def contract_commands():
    """Every command the contract names, with whether it reads arguments: the program's own,
    the offered service commands and those the capability allows but nobody offers."""
    with open(CONTRACT) as f:
        text = f.read()
    commands = {}
    own = text.split("\n## The program's own commands")[1].split("\n## ")[0]
    for line in own.splitlines():
        if m := re.match(r"^\| `([a-z_]+)` \| ([^|]*)\|", line):
            commands[m[1]] = m[2].strip() not in ("none", "any object")
    services = text.split("\n## Service commands")[1].split("\n## ")[0]
    for block in services.split("\n### ")[1:]:
        service = re.match(r'"([a-z-]+)"', block)[1]
        for line in block.splitlines():
            cells = re.split(r"(?<!\\)\|", line)
            if not line.startswith("| `") or len(cells) < 3:
                continue
            # A window command takes its window's label even where the table shows none.
            takes = cells[2].strip() not in ("none", "") or service == "window"
            for name in re.findall(r"`([a-z_]+)`", cells[1]):
                commands[f"plugin:{service}|{name}"] = takes
    absent = text.split("\n## Allowed but not offered")[1]
    for line in absent.splitlines():
        if m := re.match(r'^\| "([a-z-]+)" \| (.*)\|$', line):
            for name in re.findall(r"`([a-z_]+)`", m[2]):
                commands[f"plugin:{m[1]}|{name}"] = True
    return commands


def shown_windows(pid, name=""):
    """The program's windows the X server shows (by their name's pattern): its main window,
    the toolkit's own, and any dialog it opened."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", name],
                           capture_output=True, text=True, timeout=10)
    return sorted(w for w in found.stdout.split() if w)


class MalformedCalls(DesktopTestCase):
    def test_every_command_refuses_every_malformed_call_and_the_program_runs_on(self):
        commands = contract_commands()
        self.assertIn("quit_app", commands)
        self.assertIn("plugin:event|unlisten", commands)
        self.assertIn("plugin:menu|popup", commands)
        # Names nobody offers or allows are refused the same way.
        commands.update({"plugin:dialog|open": True, "no_such_command": True})

        s = self.session()
        s.wait_script(BOOTED, what="the page")
        pid = program_pid(self.home)
        wait_for(lambda: shown_windows(pid, "^Brindlemoor$"), what="the main window")
        windows = shown_windows(pid)

        answered = []
        for command, takes_arguments in commands.items():
            answers = s.execute_async(SEND_ALL, command, WRONG_KINDS if takes_arguments else None)
            self.assertTrue(alive(pid), f"the program ended on a malformed call to {command}")
            for name, status, text in answers:
                answered.append((command, name, status, text))
        accepted = [(c, n, st, t) for c, n, st, t in answered if st != 400 or not t.strip()]
        self.assertEqual(accepted, [], "calls not answered with a failure text")
        self.assertGreater(len(answered), 9 * len(commands))

        # The program runs on and still answers a call that is well made.
        self.assertEqual(s.execute_async(INVOKE, "plugin:app|name", {}), {"value": "Brindlemoor"})
        self.assertEqual(shown_windows(pid), windows, "a window or dialog opened")

        # The way a dialog would be seen: a well-made save call shows one beside the window.
        s.execute("window.__saved = undefined; fetch('ipc://localhost/' + encodeURIComponent('plugin:dialog|save'),"
                  " {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'})"
                  ".then(r => r.text()).then(t => window.__saved = t);")
        dialog = wait_for(lambda: [w for w in shown_windows(pid) if w not in windows], what="the save dialog")
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0]], timeout=10, check=True)
        subprocess.run(["xdotool", "key", "Escape"], timeout=10, check=True)
        self.assertEqual(s.wait_script("return window.__saved", what="the cancelled dialog's answer"), "null")
        wait_for(lambda: shown_windows(pid) == windows, what="the dialog to close")


if __name__ == "__main__":
    unittest.main()
