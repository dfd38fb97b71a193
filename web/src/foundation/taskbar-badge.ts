// The Windows taskbar overlay: a 32 x 32 PNG of the unread count, drawn here
// and handed to the shell. Renders are serialised; a count that changes while
// one is drawn is picked up afterwards, and stale intermediate counts skipped.

import type { OwnCommandArgs } from '../shell/commands';

export type SendBadge = (args: OwnCommandArgs['set_taskbar_badge']) => Promise<unknown>;

const SIZE = 32;

/** Whole number in the shell's unsigned 32-bit range: fractions cut toward zero, NaN and negatives 0. */
export function toCount(value: number): number {
  if (!(value > 0)) return 0;
  return Math.min(Math.trunc(value), 0xffff_ffff);
}

export function badgeText(n: number): string {
  return n > 99 ? '99+' : String(n);
}

export function badgeFont(text: string): string {
  const px = text.length === 1 ? 21 : text.length === 2 ? 17 : 13;
  return `bold ${px}px "Segoe UI", sans-serif`;
}

function encodePng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, 'image/png');
    } catch {
      resolve(null);
    }
  });
}

/** Draws the badge for `n` and sends it; 0 removes the overlay. */
export async function renderTaskbarBadge(n: number, send: SendBadge): Promise<void> {
  if (n === 0) {
    await send({ png: null });
    return;
  }
  const canvas = document.createElement('canvas');
  canvas.width = SIZE;
  canvas.height = SIZE;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.fillStyle = '#c0392b';
  ctx.beginPath();
  ctx.arc(16, 16, 16, 0, Math.PI * 2);
  ctx.fill();
  const text = badgeText(n);
  ctx.fillStyle = '#ffffff';
  ctx.font = badgeFont(text);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, 16, 17);
  const blob = await encodePng(canvas);
  if (!blob) return;
  const png = Array.from(new Uint8Array(await blob.arrayBuffer()));
  await send({ png });
}

/** One render at a time, always ending on the last count asked for. */
export function createBadgeLoop(render: (n: number) => Promise<void>) {
  let wanted = 0;
  let rendered = -1;
  let running = false;

  return async function setBadge(count: number): Promise<void> {
    wanted = toCount(count);
    if (running) return;
    running = true;
    try {
      while (rendered !== wanted) {
        const n = wanted;
        try {
          await render(n);
        } catch {
          // Forget what is shown so the next call draws again, even the same count.
          rendered = -1;
          return;
        }
        rendered = n;
      }
    } finally {
      running = false;
    }
  };
}
