// Read receipts of one open conversation: seen ids are gathered for a short
// while and sent in one request; failed ids are sent again every 15 s for as
// long as the conversation stays open. Each id is asked for once: it counts
// as sent when its request goes out, so a second sighting meanwhile sends nothing.

export const RECEIPT_BATCH_MS = 600;
export const RECEIPT_RETRY_MS = 15_000;

export class ReceiptQueue {
  private readonly sent = new Set<number>();
  private batch: number[] = [];
  private retrySet: number[] = [];
  private batchTimer: ReturnType<typeof setTimeout> | null = null;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private closed = false;

  constructor(private readonly send: (ids: number[]) => Promise<unknown>) {}

  hasSent(id: number): boolean {
    return this.sent.has(id) || this.batch.includes(id);
  }

  queue(id: number): void {
    if (this.closed || this.hasSent(id)) return;
    this.batch.push(id);
    if (this.batchTimer === null) this.batchTimer = setTimeout(() => this.flush(), RECEIPT_BATCH_MS);
  }

  /** Cancels the batch (its ids are not sent) and drops the retries. */
  close(): void {
    this.closed = true;
    if (this.batchTimer !== null) clearTimeout(this.batchTimer);
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.batchTimer = null;
    this.retryTimer = null;
    this.batch = [];
    this.retrySet = [];
  }

  private flush(): void {
    this.batchTimer = null;
    const ids = this.batch;
    this.batch = [];
    if (ids.length === 0) return;
    for (const id of ids) this.sent.add(id);
    this.request(ids);
  }

  private request(ids: number[]): void {
    this.send(ids).catch(() => {
      if (this.closed) return;
      this.retrySet.push(...ids);
      this.scheduleRetry();
    });
  }

  private scheduleRetry(): void {
    if (this.retryTimer !== null) return;
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      const ids = this.retrySet;
      this.retrySet = [];
      if (ids.length > 0) this.request(ids);
    }, RECEIPT_RETRY_MS);
  }
}
