// What the Chat item says about messages on their way or not sent.
export interface OutboxCounts {
  failed: number;
  sending: number;
}

export function outboxCounts(items: readonly { status: string }[]): OutboxCounts {
  let failed = 0;
  for (const item of items) if (item.status === 'error') failed += 1;
  return { failed, sending: items.length - failed };
}

function messages(count: number): string {
  return count === 1 ? 'message' : 'messages';
}

/** Failures first; null when the outbox is empty. */
export function outboxText({ failed, sending }: OutboxCounts): string | null {
  if (failed > 0) return `${failed} ${messages(failed)} not sent`;
  if (sending > 0) return `Sending ${sending} ${messages(sending)}`;
  return null;
}
