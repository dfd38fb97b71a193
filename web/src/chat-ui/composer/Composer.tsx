// The one text input for chat messages and comments: grows with its text,
// sends on Enter, keeps a draft, turns a typed at sign into a member picker,
// takes pasted and picked media and, in a chat, records voice notes.
import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type ClipboardEvent,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { getRecordingSupport, type RecordingSupport, type VoiceNoteResult } from '../../chat/voice/recorder';
import { getDraft, setDraft } from '../../foundation/drafts';
import { classNames } from '../../foundation/format';
import { encodeMentions, mentionsAfterEdit, mentionsInText, withPickedMention, type MentionRef } from '../../foundation/mentions';
import type { Mentionable, Paginated } from '../../foundation/schemas';
import { CheckIcon, ImageIcon, PlusIcon, SendIcon } from '../../foundation/ui/icons';
import { MentionPicker } from '../../foundation/ui/MentionPicker';
import { useMentionPick } from '../../foundation/ui/use-mention-pick';
import { insertMention, mentionQuery } from './mention-query';
import { MicIcon } from './voice-icons';
import { VoiceRecorderPanel } from './VoiceRecorderPanel';
import './composer.css';

export const CHAT_AREA_MAX_PX = 126;
export const COMMENT_AREA_MAX_PX = 200;
export const PICKER_CLOSE_DELAY_MS = 120;

export interface ComposerProps {
  placeholder?: string;
  onSend: (text: string) => unknown;
  onFiles?: (files: File[], text: string) => unknown;
  mentionSource?: (query: string) => Promise<Paginated<Mentionable>>;
  mentionKey?: string;
  disabled?: boolean;
  autoFocus?: boolean;
  accept?: string;
  className?: string;
  variant?: 'chat' | 'comment' | (string & {});
  submitLabel?: string;
  draftKey?: string;
  ariaLabel?: string;
  initial?: { text: string; mentions: MentionRef[] };
  onEscape?: () => void;
  onVoice?: (result: VoiceNoteResult) => void;
  banner?: ReactNode;
  onArrowUpEmpty?: () => void;
  onTextChange?: (text: string) => void;
  confirmIcon?: boolean;
}

const nextFrame = (run: () => void) => requestAnimationFrame(run);

interface AttachButtonProps {
  className: string;
  /** Its accessible name and its tooltip. */
  label: string;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}

/** The button that opens the hidden file picker. */
function AttachButton({ className, label, disabled, onClick, children }: AttachButtonProps) {
  return (
    <button type="button" className={className} aria-label={label} title={label} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

function mediaFiles(list: FileList | null | undefined): File[] {
  return [...(list ?? [])].filter((file) => file.type.startsWith('image/') || file.type.startsWith('video/'));
}

export function Composer({
  placeholder = 'Message',
  onSend,
  onFiles,
  mentionSource,
  mentionKey = 'global',
  disabled,
  autoFocus,
  accept = 'image/*,video/*',
  className,
  variant = 'chat',
  submitLabel,
  draftKey,
  ariaLabel,
  initial,
  onEscape,
  onVoice,
  banner,
  onArrowUpEmpty,
  onTextChange,
  confirmIcon,
}: ComposerProps) {
  const chat = variant === 'chat';
  // Read once: a later key is a new composer (callers give it a new React key).
  const [storeKey] = useState(draftKey);
  const [start] = useState(() => initial ?? (storeKey ? getDraft(storeKey) : null) ?? { text: '', mentions: [] });
  const [text, setTextState] = useState(start.text);
  const [mentions, setMentions] = useState<MentionRef[]>(start.mentions);
  const [query, setQuery] = useState<string | null>(null);
  const mentionPick = useMentionPick();
  const { active, setActive, rowCount } = mentionPick;
  const [sending, setSending] = useState(false);
  const [support, setSupport] = useState<RecordingSupport | null>(null);
  const [recorderOpen, setRecorderOpen] = useState(false);
  const areaRef = useRef<HTMLTextAreaElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const textRef = useRef(text);
  const sendingRef = useRef(false);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Where the at sign of the open mention stands, and of the last one closed by a
  // key or a pick: that one stays closed while the caret stays in it, so the key's
  // own release, or typing on after a picked name, does not open it again.
  const queryAt = useRef<number | null>(null);
  const dismissedAt = useRef<number | null>(null);
  // Between a pick and the next frame, which gives the list's focus back to the text, the
  // picking key's release reads nothing: the query it would find is the one just picked.
  const placingCaret = useRef(false);
  // Where a pick puts the caret, set with the picked text's own commit: a key typed before
  // the next frame then lands after the name, and nothing moves the caret back after it.
  const caretAfterPick = useRef<number | null>(null);
  const pickerId = useId();

  // Every change of the text moves the picked mentions with it.
  const setText = useCallback((next: string) => {
    const before = textRef.current;
    textRef.current = next;
    setTextState(next);
    setMentions((list) => mentionsAfterEdit(before, next, list));
  }, []);

  useEffect(() => {
    if (storeKey) setDraft(storeKey, { text, mentions: mentionsInText(text, mentions), category: null });
  }, [storeKey, text, mentions]);

  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    const max = chat ? CHAT_AREA_MAX_PX : COMMENT_AREA_MAX_PX;
    // Shrunk to one row before measuring: Chromium keeps a stale scroll height
    // for a text area emptied from a scrolled state when it is shrunk to 0 alone.
    area.style.height = 'auto';
    const full = area.scrollHeight;
    area.style.height = `${Math.min(full, max)}px`;
    area.style.overflowY = full > max ? 'auto' : 'hidden';
  }, [text, chat, recorderOpen]);

  useLayoutEffect(() => {
    const caret = caretAfterPick.current;
    caretAfterPick.current = null;
    if (caret !== null) areaRef.current?.setSelectionRange(caret, caret);
  }, [text]);

  useEffect(() => {
    const area = areaRef.current;
    if (!autoFocus || !area) return;
    area.focus();
    if (initial?.text) area.setSelectionRange(area.value.length, area.value.length);
    // Only when created and when the prop turns true.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [autoFocus]);

  useEffect(() => {
    if (!onVoice) return;
    let gone = false;
    void getRecordingSupport().then((answer) => {
      if (!gone) setSupport(answer);
    });
    return () => {
      gone = true;
    };
    // Asked once per composer.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(
    () => () => {
      if (blurTimer.current) clearTimeout(blurTimer.current);
    },
    [],
  );

  const checkQuery = () => {
    const area = areaRef.current;
    if (!mentionSource || !area) return;
    const before = area.value.slice(0, area.selectionStart ?? area.value.length);
    const found = mentionQuery(before);
    const at = found === null ? null : before.length - found.length - 1;
    if (at !== dismissedAt.current) dismissedAt.current = null;
    const next = dismissedAt.current === null ? found : null;
    queryAt.current = next === null ? null : at;
    if (next === query) return;
    setQuery(next);
    // A new mention starts on its first member.
    setActive(0);
  };

  /** Closes the picker for the mention being typed. */
  const dismiss = () => {
    dismissedAt.current = queryAt.current;
    setQuery(null);
  };

  const clear = () => {
    setText('');
    setMentions([]);
    setQuery(null);
    queryAt.current = null;
    dismissedAt.current = null;
  };

  const send = async () => {
    const encoded = encodeMentions(text, mentions);
    if (encoded === '' || sendingRef.current || disabled) return;
    sendingRef.current = true;
    setSending(true);
    const sent = text;
    try {
      await onSend(encoded);
      // What the member typed while it was sending stays.
      if (textRef.current === sent) {
        if (storeKey) setDraft(storeKey, null);
        clear();
      }
    } catch {
      // The caller tells the member; the text stays to send again.
    } finally {
      sendingRef.current = false;
      setSending(false);
      nextFrame(() => areaRef.current?.focus());
    }
  };

  const sendFiles = async (files: File[]) => {
    if (!onFiles || files.length === 0) return;
    let answer: unknown;
    try {
      answer = await onFiles(files, encodeMentions(text, mentions));
    } catch {
      return;
    }
    if (answer !== false) clear();
  };

  const pick = (member: Mentionable) => {
    const area = areaRef.current;
    const current = textRef.current;
    const caret = area?.selectionStart ?? current.length;
    const ref: MentionRef = { id: member.id, name: member.name ?? null };
    const next = insertMention(current, caret, ref);
    setText(next.text);
    setMentions((list) => withPickedMention(list, ref, next.at));
    dismiss();
    caretAfterPick.current = next.caret;
    placingCaret.current = true;
    nextFrame(() => {
      placingCaret.current = false;
      const target = areaRef.current;
      if (!target) return;
      target.focus();
      // Typed on meanwhile: the caret is where that typing left it.
      if (textRef.current === next.text) target.setSelectionRange(next.caret, next.caret);
    });
  };

  // Enter or Tab takes the member highlighted for the query as typed, once its search has
  // answered; a key typed meanwhile, or the picker closing, makes the answer come too late.
  const pickForKey = async () => {
    const at = queryAt.current;
    const asked = textRef.current;
    const member = await mentionPick.highlighted();
    if (queryAt.current !== at || textRef.current !== asked) return;
    if (member) pick(member);
    else dismiss();
  };

  const open = query !== null && !!mentionSource;
  const listed = open && rowCount > 0;

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // An input method uses Enter (and the arrows) for what it is composing.
    const composing = event.nativeEvent.isComposing || event.keyCode === 229;
    // While the picker is open these keys are its own, whether or not it lists anyone
    // yet: Enter must not send a half-typed name, nor Escape leave a reply or an edit.
    if (open && !composing) {
      switch (event.key) {
        case 'ArrowDown':
          event.preventDefault();
          setActive((index) => Math.min(index + 1, Math.max(0, rowCount - 1)));
          return;
        case 'ArrowUp':
          event.preventDefault();
          setActive((index) => Math.max(0, index - 1));
          return;
        case 'Escape':
          event.preventDefault();
          dismiss();
          return;
        case 'Enter':
        case 'Tab':
          event.preventDefault();
          void pickForKey();
          return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      if (composing) return;
      event.preventDefault();
      void send();
      return;
    }
    if (
      event.key === 'ArrowUp' &&
      onArrowUpEmpty &&
      text === '' &&
      !event.shiftKey &&
      !event.altKey &&
      !event.ctrlKey &&
      !event.metaKey
    ) {
      event.preventDefault();
      onArrowUpEmpty();
      return;
    }
    if (event.key === 'Escape' && onEscape) {
      event.preventDefault();
      onEscape();
    }
  };

  const onChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    setText(event.target.value);
    onTextChange?.(event.target.value);
    checkQuery();
  };

  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    if (!onFiles) return;
    const files = mediaFiles(event.clipboardData?.files);
    if (files.length === 0) return;
    event.preventDefault();
    void sendFiles(files);
  };

  const onFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const files = [...(event.target.files ?? [])];
    // Emptied, so that the same file can be chosen again.
    event.target.value = '';
    void sendFiles(files);
  };

  const onBlur = () => {
    if (blurTimer.current) clearTimeout(blurTimer.current);
    blurTimer.current = setTimeout(() => setQuery(null), PICKER_CLOSE_DELAY_MS);
  };
  const onFocus = () => {
    if (blurTimer.current) clearTimeout(blurTimer.current);
  };

  const closeRecorder = useCallback(() => {
    setRecorderOpen(false);
    nextFrame(() => areaRef.current?.focus());
  }, []);

  const canSend = text.trim() !== '' && !sending && !disabled;
  const picker = open && (
    <MentionPicker
      id={pickerId}
      query={query}
      source={mentionSource}
      sourceKey={mentionKey}
      onPick={pick}
      onDismiss={dismiss}
      pick={mentionPick}
    />
  );
  const area = (
    <textarea
      ref={areaRef}
      rows={1}
      value={text}
      placeholder={placeholder}
      aria-label={ariaLabel ?? placeholder}
      disabled={disabled}
      className="composer-area"
      aria-autocomplete={open ? 'list' : undefined}
      aria-expanded={open ? true : undefined}
      aria-controls={listed ? pickerId : undefined}
      aria-activedescendant={listed ? `${pickerId}-${active}` : undefined}
      onChange={onChange}
      onKeyDown={onKeyDown}
      onKeyUp={() => {
        if (!placingCaret.current) checkQuery();
      }}
      onClick={checkQuery}
      onPaste={onPaste}
      onBlur={onBlur}
      onFocus={onFocus}
    />
  );
  const fileInput = onFiles && (
    <input
      ref={fileRef}
      type="file"
      multiple
      accept={accept}
      hidden
      tabIndex={-1}
      aria-hidden="true"
      onChange={onFileChosen}
    />
  );

  const pickFiles = () => fileRef.current?.click();

  if (!chat) {
    return (
      <div className={classNames('composer', 'composer-comment', className)}>
        {picker}
        <div className="composer-comment-box">
          {onFiles && (
            <AttachButton className="composer-comment-attach" label="Attach media" disabled={disabled} onClick={pickFiles}>
              <ImageIcon className="composer-icon-20" />
            </AttachButton>
          )}
          {area}
          {submitLabel ? (
            <button
              type="button"
              className="composer-comment-submit"
              disabled={!canSend}
              onClick={() => void send()}
            >
              {submitLabel}
            </button>
          ) : (
            <button
              type="button"
              className="composer-comment-send"
              aria-label="Send"
              disabled={!canSend}
              onClick={() => void send()}
            >
              <SendIcon className="composer-icon-18" />
            </button>
          )}
        </div>
        {fileInput}
      </div>
    );
  }

  const voiceReady = support?.ok === true;
  const showVoice = !!onVoice && text.trim() === '' && !confirmIcon;
  return (
    <div className={classNames('composer', 'composer-chat', className)}>
      {picker}
      {banner}
      {recorderOpen && support?.ok && onVoice ? (
        <VoiceRecorderPanel support={support} onSend={onVoice} onDone={closeRecorder} />
      ) : (
        <div className="composer-row">
          {onFiles && (
            <AttachButton className="composer-attach" label="Attach photo or video" disabled={disabled} onClick={pickFiles}>
              <PlusIcon className="composer-icon-22" />
            </AttachButton>
          )}
          <div className="composer-field">{area}</div>
          {showVoice ? (
            <button
              type="button"
              className="composer-voice"
              aria-label="Record voice note"
              title={support && !support.ok ? support.reason : 'Record voice note'}
              disabled={disabled || !voiceReady}
              onClick={() => setRecorderOpen(true)}
            >
              <MicIcon className="composer-icon-22" />
            </button>
          ) : (
            <button
              type="button"
              className={classNames('composer-send', canSend && 'composer-send-ready')}
              aria-label={confirmIcon ? 'Save edit' : (submitLabel ?? 'Send')}
              disabled={!canSend}
              onClick={() => void send()}
            >
              {confirmIcon ? <CheckIcon className="composer-icon-18" /> : <SendIcon className="composer-icon-18" />}
            </button>
          )}
        </div>
      )}
      {fileInput}
    </div>
  );
}
