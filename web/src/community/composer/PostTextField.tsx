// The text field of the post dialogs: mentions with their picker, Ctrl+Enter to
// send, and pasted pictures handed to the dialog as photos.
import { useId, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { mentionsAfterEdit, withPickedMention, type MentionRef } from '../../foundation/mentions';
import { POSTS_MENTION_SOURCE } from '../../foundation/post-keys';
import type { Mentionable } from '../../foundation/schemas';
import { TextArea } from '../../foundation/ui/form';
import { MentionPicker } from '../../foundation/ui/MentionPicker';
import { useMentionPick } from '../../foundation/ui/use-mention-pick';
import { useLatest } from '../../foundation/use-latest';
import { fetchMentionableUsers } from '../posts-api';
import { insertMention, postMentionQuery } from './post-mentions';

export const POST_TEXT_LIMIT = 5_000;

/** What the member wrote: the text as shown, and the members it mentions. */
export interface PostBody {
  text: string;
  mentions: MentionRef[];
}

export interface PostTextFieldProps {
  body: PostBody;
  onChange: (body: PostBody) => void;
  onSubmit: () => void;
  onPasteImages: (files: File[]) => void;
  readOnly?: boolean;
  placeholder?: string;
}

const mentionSource = (query: string) => fetchMentionableUsers(query);

export function PostTextField({ body, onChange, onSubmit, onPasteImages, readOnly, placeholder }: PostTextFieldProps) {
  const { text, mentions } = body;
  const field = useRef<HTMLTextAreaElement>(null);
  const [query, setQuery] = useState<string | null>(null);
  const queryRef = useLatest(query);
  const mentionPick = useMentionPick();
  const { setActive, rowCount } = mentionPick;
  const pickerId = useId();

  const readQuery = () => {
    const element = field.current;
    if (!element) return;
    const next = postMentionQuery(element.value.slice(0, element.selectionStart ?? element.value.length));
    // Read again on every key release too: the highlight only starts over for a new query,
    // so the arrow keys' moves stay.
    if (next === query) return;
    setQuery(next);
    setActive(0);
  };

  const pick = (member: Mentionable) => {
    const element = field.current;
    if (!element || query === null) return;
    const label = member.name || `Member ${member.id}`;
    const inserted = insertMention(element.value, element.selectionStart ?? element.value.length, query, label);
    const moved = mentionsAfterEdit(text, inserted.text, mentions);
    onChange({ text: inserted.text, mentions: withPickedMention(moved, { id: member.id, name: member.name ?? null }, inserted.at) });
    setQuery(null);
    requestAnimationFrame(() => {
      element.focus();
      element.setSelectionRange(inserted.caret, inserted.caret);
    });
  };

  const onKeyDown = async (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // Sending comes first: with the picker open it closes and the post goes.
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      if (event.nativeEvent.isComposing) return;
      event.preventDefault();
      setQuery(null);
      onSubmit();
      return;
    }
    if (query !== null) {
      if (event.key === 'ArrowDown') {
        event.preventDefault();
        // The last member listed stays highlighted, so Enter still picks someone.
        setActive((index) => Math.max(0, Math.min(index + 1, rowCount - 1)));
        return;
      }
      if (event.key === 'ArrowUp') {
        event.preventDefault();
        setActive((index) => Math.max(0, index - 1));
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        setQuery(null);
        return;
      }
      if (event.key === 'Enter' || event.key === 'Tab') {
        event.preventDefault();
        // The member highlighted for the query as typed, once its search has answered;
        // typing on meanwhile, or the picker closing, makes the answer come too late.
        const typed = event.currentTarget.value;
        const member = await mentionPick.highlighted();
        if (field.current?.value !== typed || queryRef.current !== query) return;
        if (member) pick(member);
        else setQuery(null);
        return;
      }
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const images = [...event.clipboardData.files].filter((file) => file.type.startsWith('image/'));
    if (images.length === 0) return;
    event.preventDefault();
    onPasteImages(images);
  };

  return (
    <div className="post-text">
      <TextArea
        ref={field}
        className="post-text-field"
        aria-label="Post text"
        data-autofocus
        value={text}
        maxLength={POST_TEXT_LIMIT}
        placeholder={placeholder}
        readOnly={readOnly}
        onChange={(event) => {
          onChange({ text: event.target.value, mentions: mentionsAfterEdit(text, event.target.value, mentions) });
          readQuery();
        }}
        onKeyUp={readQuery}
        onKeyDown={(event) => void onKeyDown(event)}
        onPaste={onPaste}
      />
      {query !== null && (
        <MentionPicker
          id={pickerId}
          query={query}
          source={mentionSource}
          sourceKey={POSTS_MENTION_SOURCE}
          onPick={pick}
          onDismiss={() => setQuery(null)}
          pick={mentionPick}
          placement="below"
        />
      )}
    </div>
  );
}
