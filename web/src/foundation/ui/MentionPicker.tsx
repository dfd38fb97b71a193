// The list of members to mention that a composer shows while a mention is typed.
// The composer owns the query, the highlighted row and the keys.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useLayoutEffect, useMemo } from 'react';
import type { Mentionable, Paginated } from '../schemas';
import { useDebouncedValue } from '../use-debounced-value';
import { classNames } from '../format';
import { Avatar } from './Avatar';
import { NameWithBadge } from './MemberBadge';
import type { MentionPick } from './use-mention-pick';
import './mention-picker.css';

export const MENTION_SEARCH_DEBOUNCE_MS = 150;
export const MENTION_ROWS = 8;
export const MENTION_STALE_MS = 60_000;

export interface MentionPickerProps {
  id?: string;
  query: string;
  source: (query: string) => Promise<Paginated<Mentionable>>;
  sourceKey: string;
  onPick: (member: Mentionable) => void;
  onDismiss: () => void;
  /** The highlight and the listed rows, shared with the text field (`useMentionPick`). */
  pick: MentionPick;
  placement?: 'above' | 'below';
}

export function mentionableKey(sourceKey: string, search: string) {
  return ['mentionable', sourceKey, search] as const;
}

export function MentionPicker({
  id,
  query,
  source,
  sourceKey,
  onPick,
  onDismiss,
  pick,
  placement = 'above',
}: MentionPickerProps) {
  const { active, setActive, showRows } = pick;
  const search = useDebouncedValue(query, MENTION_SEARCH_DEBOUNCE_MS);
  const result = useQuery({
    queryKey: mentionableKey(sourceKey, search),
    queryFn: () => source(search),
    staleTime: MENTION_STALE_MS,
    // The previous rows stay while the next search loads.
    placeholderData: keepPreviousData,
  });
  const rows = useMemo(() => (result.data?.data ?? []).slice(0, MENTION_ROWS), [result.data]);
  const loading = result.isPending ? result.isFetching : result.isPlaceholderData;
  // The rows answer the query as typed: its search has started and answered (or failed).
  const current = search === query && !loading;

  // Before paint, so the list never shows without a highlighted row.
  useLayoutEffect(() => {
    if (active >= rows.length && active !== Math.max(0, rows.length - 1)) setActive(Math.max(0, rows.length - 1));
    // Only a change in the number of rows moves the highlight; the composer moves it otherwise.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [rows.length]);

  // Before paint too: a text area pointing at its active row must never point at a row that is not there.
  useLayoutEffect(() => {
    showRows(rows, current);
  }, [rows, current, showRows]);
  useLayoutEffect(() => () => showRows([], true), [showRows]);

  if (!loading && rows.length === 0) return null;
  return (
    <div
      className={classNames('ui-mention-picker', 'animate-pop', placement === 'below' ? 'ui-mention-below' : 'ui-mention-above')}
      // The composer keeps the keyboard focus.
      onMouseDown={(event) => event.preventDefault()}
    >
      {loading && <p className="ui-mention-loading">Searching…</p>}
      {rows.length > 0 && (
        <div role="listbox" id={id} aria-label="People to mention" className="ui-mention-list">
          {rows.map((member, index) => (
            <button
              key={member.id}
              type="button"
              role="option"
              id={id ? `${id}-${index}` : undefined}
              aria-selected={index === active}
              tabIndex={-1}
              className={classNames('ui-mention-row', index === active && 'ui-mention-row-active')}
              onMouseEnter={() => setActive(index)}
              onClick={() => onPick(member)}
            >
              <Avatar src={member.profile_image_url} name={member.name} size="xs" />
              <NameWithBadge name={member.name || `Member ${member.id}`} emberline={member.has_emberline} />
            </button>
          ))}
        </div>
      )}
      <div className="ui-mention-footer">
        <span>↑↓ to choose · ↵ to insert</span>
        <button type="button" tabIndex={-1} className="ui-mention-dismiss" onClick={onDismiss}>
          Esc
        </button>
      </div>
    </div>
  );
}
