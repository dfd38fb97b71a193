// Every bubble kind, every outbox state, both composers, the reaction picker
// and the group information on one page, with fixture data and no service: to
// look at and to drive from browser tests. Not part of the program.
import { useCallback, useMemo, useState, type MouseEvent } from 'react';
import { applyReaction, myReaction, sameRun } from '../../chat/message-text';
import { stripMentionMarkup } from '../../foundation/mentions';
import type { ChatGroup, Mentionable, Message, NotificationLevel, Paginated } from '../../foundation/schemas';
import { chatGroupSchema } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { ContextMenu } from '../../foundation/ui/ContextMenu';
import { Lightbox, type LightboxItem } from '../../foundation/ui/Lightbox';
import { useContextMenu } from '../../foundation/ui/use-context-menu';
import { MessageBubble } from '../bubbles/MessageBubble';
import { messageMenuItems } from '../bubbles/message-menu';
import { OutboxBubble } from '../bubbles/OutboxBubble';
import { Composer } from '../composer/Composer';
import { GroupInfoDialog } from '../group-info/GroupInfoDialog';
import { ReactionPicker } from '../reactions/ReactionPicker';
import type { AnchorRect } from '../reactions/placement';
import { GALLERY_ME, galleryMessages, galleryOutbox, type GalleryMedia } from './fixture-data';
import './chat-ui-gallery.css';

const NAMES: Record<number, string> = { 1: 'Ann Lee', 2: 'Bo Ray', [GALLERY_ME]: 'Mo Reed' };
const nameOf = (id: number) => NAMES[id] ?? null;

const PEOPLE: Mentionable[] = [
  { id: 1, name: 'Ann', has_emberline: true },
  { id: 3, name: 'Anna Berg', has_emberline: false },
  { id: 2, name: 'Bo Ray', has_emberline: false },
];
function searchPeople(query: string): Promise<Paginated<Mentionable>> {
  const data = PEOPLE.filter((p) => p.name!.toLowerCase().startsWith(query.toLowerCase()));
  return Promise.resolve({ data, current_page: 1, last_page: 1 });
}

const GROUP: ChatGroup = chatGroupSchema.parse({
  id: 1,
  name: 'Leeds dinners',
  description: 'Monthly dinners for members in Leeds.\nAll welcome.',
  created_at: '2024-03-05T12:00:00Z',
  unread_count: 0,
});

function rectOf(element: Element): AnchorRect {
  const { top, bottom, left, width } = element.getBoundingClientRect();
  return { top, bottom, left, width };
}

function Conversation({ media }: { media: GalleryMedia }) {
  const [messages, setMessages] = useState(() => galleryMessages(media));
  const [highlighted, setHighlighted] = useState<number | null>(106);
  const [picker, setPicker] = useState<{ id: number; anchor: AnchorRect } | null>(null);
  const [lightbox, setLightbox] = useState<LightboxItem | null>(null);
  const [menuFor, setMenuFor] = useState<Message | null>(null);
  const menu = useContextMenu();

  const react = useCallback((id: number, emoji: string | null) => {
    setMessages((list) =>
      list.map((m) => (m.id === id ? { ...m, reactions: applyReaction(m.reactions, GALLERY_ME, emoji) } : m)),
    );
  }, []);
  const onToggleReaction = useCallback(
    (m: Message, emoji: string) => react(m.id, myReaction(m.reactions, GALLERY_ME) === emoji ? null : emoji),
    [react],
  );
  const onReactMenu = useCallback((button: HTMLButtonElement, m: Message) => setPicker({ id: m.id, anchor: rectOf(button) }), []);
  const onOpenMedia = useCallback((url: string, kind: 'image' | 'video') => setLightbox({ url, kind }), []);
  const onContextMenu = useCallback(
    (event: MouseEvent, m: Message) => {
      if (m.is_deleted) {
        event.preventDefault();
        return;
      }
      setMenuFor(m);
      menu.openAt(event);
    },
    [menu],
  );
  const onMore = useCallback(
    (button: HTMLButtonElement, m: Message) => {
      setMenuFor(m);
      menu.openFromButton(button);
    },
    [menu],
  );
  const onReply = useCallback((m: Message) => toast.info(`Replying to ${m.user.name ?? 'Member'}`), []);
  const onJumpTo = useCallback((id: number) => setHighlighted(id), []);

  const items = menuFor
    ? messageMenuItems(menuFor, {
        mine: menuFor.user.id === GALLERY_ME,
        canEdit: menuFor.type !== 'audio',
        onReply,
        onReact: (m) => {
          const row = document.getElementById(`message-${m.id}`);
          if (row) setPicker({ id: m.id, anchor: rectOf(row) });
        },
        onOpenMedia: (m) => m.media_url && setLightbox({ url: m.media_url, kind: m.type }),
        onEdit: () => toast.info('Editing'),
        onDelete: () => toast.info('Delete for everyone?'),
        onReport: (target) => toast.info(`Report ${target.label ?? 'content'}`),
        onBlock: (request) => toast.info(`Block ${request.name}`),
      })
    : [];
  const pickerMessage = picker ? messages.find((m) => m.id === picker.id) : undefined;

  return (
    <div className="chat-gallery-pane" data-testid="conversation">
      {messages.map((m, index) => (
        <MessageBubble
          key={m.id}
          message={m}
          groupId={1}
          myId={GALLERY_ME}
          mine={m.user.id === GALLERY_ME}
          first={!sameRun(messages[index - 1], m)}
          last={!sameRun(m, messages[index + 1])}
          highlighted={highlighted === m.id}
          nameOf={nameOf}
          onOpenMedia={onOpenMedia}
          onContextMenu={onContextMenu}
          onMore={onMore}
          onReply={onReply}
          onReactMenu={onReactMenu}
          onToggleReaction={onToggleReaction}
          onJumpTo={onJumpTo}
        />
      ))}
      <ContextMenu anchor={menu.anchor} items={items} onClose={menu.close} />
      <ReactionPicker
        anchor={picker?.anchor ?? null}
        current={pickerMessage ? myReaction(pickerMessage.reactions, GALLERY_ME) : null}
        onPick={(emoji) => picker && react(picker.id, emoji)}
        onClose={() => setPicker(null)}
      />
      <Lightbox items={lightbox ? [lightbox] : []} index={lightbox ? 0 : null} onClose={() => setLightbox(null)} />
    </div>
  );
}

function Outbox({ media }: { media: GalleryMedia }) {
  const items = useMemo(() => galleryOutbox(media), [media]);
  return (
    <div className="chat-gallery-pane" data-testid="outbox">
      {items.map((item) => (
        <OutboxBubble
          key={item.id}
          item={item}
          text={stripMentionMarkup(item.content ?? item.caption ?? '') || null}
          onRetry={() => toast.info('Retrying')}
          onCancel={() => toast.info('Removed')}
        />
      ))}
    </div>
  );
}

function Composers() {
  const [sent, setSent] = useState('');
  const send = (text: string) =>
    new Promise<void>((resolve) => {
      setTimeout(() => {
        setSent(text);
        resolve();
      }, 100);
    });
  return (
    <div className="chat-gallery-composers">
      <div className="chat-gallery-composer" data-testid="chat-composer">
        <Composer
          placeholder="Message"
          ariaLabel="Message Leeds dinners"
          onSend={send}
          onFiles={(files, caption) => {
            setSent(`${files.length} file(s) with "${caption}"`);
            return true;
          }}
          onVoice={(note) => setSent(`voice note of ${note.durationMs} ms`)}
          mentionSource={searchPeople}
          mentionKey="gallery"
          onArrowUpEmpty={() => toast.info('Edit the last message')}
        />
      </div>
      <div className="chat-gallery-composer" data-testid="edit-composer">
        <Composer
          ariaLabel="Edit message"
          initial={{ text: 'Thanks @Bo Ray, see you there.', mentions: [{ id: 2, name: 'Bo Ray' }] }}
          confirmIcon
          onSend={send}
          mentionSource={searchPeople}
          mentionKey="gallery"
        />
      </div>
      <div className="chat-gallery-composer" data-testid="comment-composer">
        <Composer
          variant="comment"
          placeholder="Write a comment"
          submitLabel="Comment"
          onSend={send}
          mentionSource={searchPeople}
          mentionKey="posts"
        />
      </div>
      <div className="chat-gallery-composer" data-testid="reply-composer">
        <Composer variant="comment" placeholder="Write a reply" onSend={send} onFiles={() => true} />
      </div>
      <p className="chat-gallery-note" aria-live="polite" data-testid="sent">
        {sent ? `Sent: ${sent}` : 'Nothing sent yet'}
      </p>
    </div>
  );
}

function Overlays() {
  const [anchor, setAnchor] = useState<{ rect: AnchorRect; full: boolean } | null>(null);
  const [current, setCurrent] = useState<string | null>('👍');
  const [infoOpen, setInfoOpen] = useState(false);
  const [level, setLevel] = useState<NotificationLevel>('mentions');
  const [mutedHere, setMutedHere] = useState(true);
  return (
    <div className="chat-gallery-row">
      <button
        type="button"
        className="chat-gallery-button"
        onClick={(event) => setAnchor({ rect: rectOf(event.currentTarget), full: false })}
      >
        Open reaction picker
      </button>
      <button
        type="button"
        className="chat-gallery-button"
        onClick={(event) => setAnchor({ rect: rectOf(event.currentTarget), full: true })}
      >
        Open full reaction picker
      </button>
      <span className="chat-gallery-note" data-testid="current-reaction">
        Current reaction: {current ?? 'none'}
      </span>
      <button type="button" className="chat-gallery-button" onClick={() => setInfoOpen(true)}>
        Open group info
      </button>
      <ReactionPicker
        key={anchor?.full ? 'full' : 'quick'}
        anchor={anchor?.rect ?? null}
        current={current}
        startFull={anchor?.full}
        onPick={setCurrent}
        onClose={() => setAnchor(null)}
      />
      <GroupInfoDialog
        group={GROUP}
        open={infoOpen}
        onClose={() => setInfoOpen(false)}
        level={level}
        onLevel={setLevel}
        mutedHere={mutedHere}
        onUnmuteHere={() => setMutedHere(false)}
      />
    </div>
  );
}

export function ChatUiGallery({ media }: { media: GalleryMedia }) {
  const [dark, setDark] = useState(false);
  const switchTheme = (next: boolean) => {
    setDark(next);
    if (next) document.documentElement.dataset.theme = 'dark';
    else delete document.documentElement.dataset.theme;
  };
  return (
    <main className="chat-gallery">
      <header className="chat-gallery-header">
        <h1 className="chat-gallery-title">Chat bubbles, composer and picker</h1>
        <button type="button" className="chat-gallery-button" aria-pressed={dark} onClick={() => switchTheme(!dark)}>
          {dark ? 'Light theme' : 'Dark theme'}
        </button>
      </header>
      <section className="chat-gallery-section" aria-labelledby="chat-gallery-bubbles">
        <h2 id="chat-gallery-bubbles" className="chat-gallery-heading">
          Message bubbles
        </h2>
        <Conversation media={media} />
      </section>
      <section className="chat-gallery-section" aria-labelledby="chat-gallery-outbox">
        <h2 id="chat-gallery-outbox" className="chat-gallery-heading">
          Outbox
        </h2>
        <Outbox media={media} />
      </section>
      <section className="chat-gallery-section" aria-labelledby="chat-gallery-composers">
        <h2 id="chat-gallery-composers" className="chat-gallery-heading">
          Composers
        </h2>
        <Composers />
      </section>
      <section className="chat-gallery-section" aria-labelledby="chat-gallery-overlays">
        <h2 id="chat-gallery-overlays" className="chat-gallery-heading">
          Reaction picker and group info
        </h2>
        <Overlays />
      </section>
    </main>
  );
}
