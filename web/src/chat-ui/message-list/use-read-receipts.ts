// Tells the service which messages the member has seen (per message) and,
// once the member rests at the newest message, that the whole group is read.
// Nothing is sent while another window has the focus, or before this run of
// the app has fetched the conversation itself (a restored copy proves nothing).
import { useEffect, useRef, useState, type RefObject } from 'react';
import { markGroupRead, markMessagesRead } from '../../chat/api';
import { updateGroupInLists } from '../../chat/cache-editors';
import { allGroupsKey } from '../../chat/keys';
import { queryClient } from '../../foundation/query-client';
import type { Message } from '../../foundation/schemas';
import { senderId } from './divider';
import { RECEIPT_RETRY_MS, ReceiptQueue } from './receipts';
import { isSeen } from './seen';
import { rowElementId } from './use-message-window';

/** Time the member must rest at the newest message before the group is marked read. */
export const GROUP_READ_DELAY_MS = 600;

export interface ReadReceiptOptions {
  groupId: number;
  myId: number;
  rows: readonly Message[];
  /** Focused window, fresh messages and a fresh divider. */
  active: boolean;
  atBottom: boolean;
  atLiveEdge: boolean;
  unreadCount: number;
  scrollerRef: RefObject<HTMLElement | null>;
  contentRef: RefObject<HTMLElement | null>;
}

export function useReadReceipts(o: ReadReceiptOptions): void {
  const { groupId, myId, rows, active, scrollerRef, contentRef } = o;
  const [queue] = useState(() => new ReceiptQueue((ids) => markMessagesRead(groupId, ids)));
  useEffect(() => () => queue.close(), [queue]);

  // The rows that may still need a receipt, as one string so the observer is
  // only set up again when that set really changes.
  const candidates = rows
    .filter((m) => senderId(m) !== myId && !m.is_read && !m.read_at && !queue.hasSent(m.id))
    .map((m) => m.id)
    .join(',');

  // One observer while receipts are active; the rows it watches follow the candidates.
  const observerRef = useRef<IntersectionObserver | null>(null);
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!active || !scroller || typeof IntersectionObserver === 'undefined') return;
    const intersecting = new Map<Element, number>();
    const evaluate = () => {
      if (!document.hasFocus() || intersecting.size === 0) return;
      const box = scroller.getBoundingClientRect();
      for (const [el, id] of [...intersecting]) {
        if (!el.isConnected) {
          intersecting.delete(el);
          continue;
        }
        if (!isSeen(el.getBoundingClientRect(), box)) continue;
        intersecting.delete(el);
        observerRef.current?.unobserve(el);
        queue.queue(id);
      }
    };
    let frame = 0;
    const soon = () => {
      if (frame !== 0) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        evaluate();
      });
    };
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const id = Number(entry.target.id.slice('message-'.length));
          if (entry.isIntersecting) intersecting.set(entry.target, id);
          else intersecting.delete(entry.target);
        }
        evaluate();
      },
      { root: scroller },
    );
    observerRef.current = observer;
    const sizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(soon);
    sizes?.observe(scroller);
    if (contentRef.current) sizes?.observe(contentRef.current);
    scroller.addEventListener('scroll', soon, { passive: true });
    window.addEventListener('focus', evaluate);
    return () => {
      observerRef.current = null;
      observer.disconnect();
      sizes?.disconnect();
      scroller.removeEventListener('scroll', soon);
      window.removeEventListener('focus', evaluate);
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [active, queue, scrollerRef, contentRef]);

  // Observing a row twice is a no-op; rows that left the page drop out by themselves.
  useEffect(() => {
    const observer = observerRef.current;
    if (!active || !observer || candidates === '') return;
    for (const id of candidates.split(',')) {
      const el = document.getElementById(rowElementId(Number(id)));
      if (el) observer.observe(el);
    }
  }, [active, candidates]);

  useGroupRead(o);
}

function useGroupRead({ groupId, active, atBottom, atLiveEdge, unreadCount }: ReadReceiptOptions): void {
  const [failed, setFailed] = useState(false);
  const [retryTick, setRetryTick] = useState(0);
  // The retry belongs to the view, not to one run of the effect below: a group-list
  // refetch that changes the unread count re-runs the effect, and must not bring
  // the retry forward. It ends only with the view.
  const retryTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (retryTimer.current !== null) clearTimeout(retryTimer.current);
      retryTimer.current = null;
    };
  }, []);
  const due = active && atBottom && atLiveEdge && (unreadCount > 0 || failed);

  useEffect(() => {
    if (!due || retryTimer.current !== null) return;
    const timer = setTimeout(() => {
      updateGroupInLists(groupId, (group) => ({ ...group, unread_count: 0 }));
      markGroupRead(groupId).then(
        () => {
          if (mounted.current) setFailed(false);
        },
        () => {
          if (!mounted.current) return;
          setFailed(true);
          void queryClient.invalidateQueries({ queryKey: allGroupsKey() });
          retryTimer.current ??= setTimeout(() => {
            retryTimer.current = null;
            setRetryTick((n) => n + 1);
          }, RECEIPT_RETRY_MS);
        },
      );
    }, GROUP_READ_DELAY_MS);
    return () => clearTimeout(timer);
  }, [due, unreadCount, retryTick, groupId]);
}
