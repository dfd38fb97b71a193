// The live chat sync as the signed-in frame mounts it, with one group's
// conversation cached at its newest page, so a burst of realtime messages goes
// through the gate, the message cache, the group list and the unread counts.
// Records how long each event's handling takes; the runner reads the page's
// tasks from the browser's trace.
import { flattenMessages } from '../../../web/src/chat/cache-editors';
import { realtimeGate } from '../../../web/src/chat/gate';
import { flattenPages, useChatGroups, useMessages } from '../../../web/src/chat/queries';
import { getRealtimeClient } from '../../../web/src/chat/realtime';
import { useRealtimeSync } from '../../../web/src/chat/realtime-sync';
import { mountLive } from '../../../web/e2e/fixtures/live-groups';

const GROUP = Number(new URLSearchParams(location.search).get('group') ?? '7');

interface Results {
  handled: number;
  perEventMs: number[];
  firstAt: number;
  lastAt: number;
  cachedMessages: number;
  unread: number;
}

declare global {
  interface Window {
    bench: { ready(): boolean; start(): void; handled(): number; results(): Results };
  }
}

let measuring = false;
const perEventMs: number[] = [];
let firstAt = 0;
let lastAt = 0;

// Every realtime handler runs through the gate: timing its calls times each event.
const run = realtimeGate.run.bind(realtimeGate);
realtimeGate.run = <T,>(fn: () => T): T | undefined => {
  if (!measuring) return run(fn);
  const started = performance.now();
  const result = run(fn);
  const ended = performance.now();
  if (perEventMs.length === 0) firstAt = started;
  lastAt = ended;
  perEventMs.push(ended - started);
  return result;
};

function subscribed(): boolean {
  const pusher = (getRealtimeClient()?.connector as { pusher?: { channel(n: string): { subscribed?: boolean } | undefined } })
    ?.pusher;
  return pusher?.channel(`App.Models.Group.${GROUP}`)?.subscribed === true;
}

function Page() {
  useRealtimeSync();
  const groups = flattenPages(useChatGroups('').data);
  const messages = flattenMessages(useMessages(GROUP).data);
  const group = groups.find((g) => g.id === GROUP);
  return (
    <main>
      <p id="unread">{group?.unread_count ?? 0}</p>
      <ol>
        {messages.slice(-50).map((m) => (
          <li key={m.id}>{m.content}</li>
        ))}
      </ol>
      <p id="count" data-count={messages.length} />
    </main>
  );
}

window.bench = {
  ready: () => realtimeGate.isOpen && subscribed() && Number(document.getElementById('count')?.dataset.count ?? 0) > 0,
  start() {
    measuring = true;
  },
  handled: () => perEventMs.length,
  results() {
    measuring = false;
    return {
      handled: perEventMs.length,
      perEventMs,
      firstAt,
      lastAt,
      cachedMessages: Number(document.getElementById('count')?.dataset.count ?? 0),
      unread: Number(document.getElementById('unread')?.textContent ?? 0),
    };
  },
};

mountLive(Page);
