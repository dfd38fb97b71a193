// The member's notification preferences on the service, saved automatically:
// changes made close together go out as one request, and requests go out one
// at a time in the order they were made.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { meKey, updateProfile } from '../../foundation/account-api';
import { errorMessage } from '../../foundation/api-error';
import type { ProfileUpdate, User } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { toast } from '../../foundation/toast';

export type NotificationPrefKey =
  | 'notify_push_enabled'
  | 'notify_email_updates'
  | 'notify_sms_alerts'
  | 'notify_mentions_replies'
  | 'notify_messages'
  | 'notify_promotions';

export const NOTIFICATION_PREF_TOGGLES: readonly { key: NotificationPrefKey; label: string; hint: string }[] = [
  { key: 'notify_push_enabled', label: 'Push notifications', hint: 'Get alerts for important updates, offers, and activity.' },
  { key: 'notify_email_updates', label: 'Email updates', hint: 'Stay informed with summaries and updates in your inbox.' },
  { key: 'notify_sms_alerts', label: 'SMS alerts', hint: 'Receive quick updates and reminders via text messages.' },
  {
    key: 'notify_mentions_replies',
    label: 'Mentions and replies',
    hint: 'Be notified when someone mentions you or responds to your posts.',
  },
  { key: 'notify_messages', label: 'Message alerts', hint: 'Know instantly when you receive new messages.' },
  { key: 'notify_promotions', label: 'Promotions', hint: "Don't miss exclusive promotions and deals." },
];

export const PREF_BATCH_MS = 300;
export const SAVED_SHOWN_MS = 2_000;
const SAVE_FALLBACK = 'Could not save your notification settings.';

type Batch = Partial<Record<NotificationPrefKey, 0 | 1>>;
type Counters = Partial<Record<NotificationPrefKey, number>>;

// Outlives every mount, so a batch sent as the page closes is still saved in turn.
let notificationPrefsSaveChain: Promise<void> = Promise.resolve();

class AccountChanged extends Error {}

export function useNotificationPrefs(user: User) {
  const client = useQueryClient();
  const [overrides, setOverrides] = useState<Partial<Record<NotificationPrefKey, boolean>>>({});
  const [waiting, setWaiting] = useState(false);
  const [inFlight, setInFlight] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);

  const pending = useRef<Batch>({});
  const counters = useRef<Counters>({});
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(false);

  const clearSaved = useCallback(() => {
    if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    savedTimer.current = null;
    setSaved(false);
  }, []);

  const flush = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    if (mounted.current) setWaiting(false);
    const batch = pending.current;
    const keys = Object.keys(batch) as NotificationPrefKey[];
    if (keys.length === 0) return;
    pending.current = {};
    const sentCounters = { ...counters.current };
    const email = sessionStore.get().email;
    if (mounted.current) setInFlight((n) => n + 1);

    const sameAccount = () => sessionStore.token() !== null && sessionStore.get().email === email;
    const dropUnchangedOverrides = () => {
      if (!mounted.current) return;
      const unchanged = keys.filter((key) => counters.current[key] === sentCounters[key]);
      setOverrides((shown) => {
        const next = { ...shown };
        for (const key of unchanged) delete next[key];
        return next;
      });
    };

    const save = async () => {
      try {
        if (!sameAccount()) throw new AccountChanged();
        const me = await updateProfile(batch as ProfileUpdate);
        if (!sameAccount()) return;
        client.setQueryData(meKey(), me);
        if (mounted.current) {
          setError(null);
          if (savedTimer.current !== null) clearTimeout(savedTimer.current);
          setSaved(true);
          savedTimer.current = setTimeout(() => {
            savedTimer.current = null;
            if (mounted.current) setSaved(false);
          }, SAVED_SHOWN_MS);
        }
        dropUnchangedOverrides();
      } catch (failure) {
        // Another account's page has nothing to learn about this save.
        if (failure instanceof AccountChanged || !sameAccount()) return;
        const text = errorMessage(failure, SAVE_FALLBACK);
        toast.error(text);
        if (mounted.current) setError(text);
        dropUnchangedOverrides();
      } finally {
        if (mounted.current) setInFlight((n) => n - 1);
      }
    };
    notificationPrefsSaveChain = notificationPrefsSaveChain.then(save, save);
  }, [client]);

  const change = useCallback(
    (key: NotificationPrefKey, value: boolean) => {
      counters.current[key] = (counters.current[key] ?? 0) + 1;
      setOverrides((shown) => ({ ...shown, [key]: value }));
      clearSaved();
      pending.current = { ...pending.current, [key]: value ? 1 : 0 };
      if (timer.current !== null) clearTimeout(timer.current);
      setWaiting(true);
      timer.current = setTimeout(flush, PREF_BATCH_MS);
    },
    [clearSaved, flush],
  );

  useEffect(() => {
    mounted.current = true;
    return () => {
      // Leaving sends what is waiting at once; its answer still reaches ["me"].
      flush();
      mounted.current = false;
      if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    };
  }, [flush]);

  const value = (key: NotificationPrefKey): boolean => overrides[key] ?? user[key];
  const status: 'saving' | 'error' | 'saved' | null =
    waiting || inFlight > 0 ? 'saving' : error !== null ? 'error' : saved ? 'saved' : null;

  return { value, change, status, error };
}
