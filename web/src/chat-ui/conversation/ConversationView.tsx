// One open group conversation: the header, the in-chat search, the windowed
// message list with its divider and read receipts, the member's pending
// messages, "Jump to latest", and the composer in its normal, reply and edit
// modes, with the menus and dialogs that act on a message or the group.
import { useRouter } from '@tanstack/react-router';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type DragEvent,
  type MouseEvent,
} from 'react';
import { alertPrefsStore } from '../../chat/alert-prefs';
import { fetchChatMentionables } from '../../chat/api';
import { flattenMessages, pruneMessagesCache } from '../../chat/cache-editors';
import type { MessagesData } from '../../chat/keys';
import { messageKind, messageSnippet, myReaction, replySnapshot, typingText } from '../../chat/message-text';
import { deleteForEveryone, editMessage, toggleReaction } from '../../chat/mutations';
import { enqueueFiles, enqueueVoice, remove, retry, sendText, useOutbox } from '../../chat/outbox';
import { flattenPages, useChatGroup, useChatGroups, useMessages, useSetNotificationLevel } from '../../chat/queries';
import { notifyTyping, useTyping } from '../../chat/typing';
import { useHideBlock } from '../../chat/hide-block';
import { CHAT_MEDIA_ACCEPT } from '../../chat/video';
import { pauseVoiceNote, setNextVoiceNoteResolver } from '../../chat/voice/player';
import type { VoiceNoteResult } from '../../chat/voice/recorder';
import { errorMessage } from '../../foundation/api-error';
import { decodeMentions, stripMentionMarkup } from '../../foundation/mentions';
import { useMe } from '../../foundation/me';
import type { Message, NotificationLevel } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { ConfirmDialog } from '../../foundation/ui/ConfirmDialog';
import { ContextMenu } from '../../foundation/ui/ContextMenu';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { Lightbox, type LightboxItem } from '../../foundation/ui/Lightbox';
import { NameWithBadge } from '../../foundation/ui/MemberBadge';
import { ReportDialog, type ReportTarget } from '../../foundation/ui/ReportDialog';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { useContextMenu } from '../../foundation/ui/use-context-menu';
import { messageMenuItems } from '../bubbles/message-menu';
import { OutboxBubble } from '../bubbles/OutboxBubble';
import { Composer } from '../composer/Composer';
import { GroupInfoDialog } from '../group-info';
import { JumpToLatest } from '../message-list/JumpToLatest';
import { MessageList, type BubbleCallbacks } from '../message-list/MessageList';
import { useDividerState } from '../message-list/use-divider-state';
import { useMessageWindow } from '../message-list/use-message-window';
import { useReadReceipts } from '../message-list/use-read-receipts';
import { ReactionPicker, type AnchorRect } from '../reactions';
import { ComposerBanner } from './ComposerBanner';
import { ConversationHeader } from './ConversationHeader';
import { isEditableMessage } from './editable';
import { SearchBar } from './SearchBar';
import { useConversationSearch } from './use-conversation-search';
import { useWindowFocus } from './use-window-focus';
import '../message-list/message-list.css';
import './conversation.css';

export interface ConversationViewProps {
  groupId: number;
  targetMessageId?: number;
  onShowGroups?: () => void;
  groupsLabel?: string;
}

const HINT = 'Enter to send · Shift+Enter for a new line · ↑ to edit your last message · @ to mention';
const MISSING_TARGET = "That message isn't available any more — it may have been deleted. Showing the latest instead.";

function useMutedHere(groupId: number): boolean {
  const read = useCallback(() => alertPrefsStore.get().mutedGroups.includes(groupId), [groupId]);
  return useSyncExternalStore(alertPrefsStore.subscribe, read, read);
}

function hasFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes('Files');
}

export function ConversationView({ groupId, targetMessageId, onShowGroups, groupsLabel = 'Show groups' }: ConversationViewProps) {
  const target = targetMessageId ?? null;
  // Before the message query starts: a cached stretch that cannot serve this opening is dropped.
  useState(() => pruneMessagesCache(groupId, target));

  const router = useRouter({ warn: false });
  const me = useMe();
  const myId = me.data?.user.id ?? -1;
  const query = useMessages(groupId, target);
  const messages = useMemo(() => flattenMessages(query.data as MessagesData | undefined), [query.data]);
  const groups = useChatGroups('');
  const listGroups = useMemo(() => flattenPages(groups.data), [groups.data]);
  const listGroup = listGroups.find((g) => g.id === groupId);
  const single = useChatGroup(groupId, groups.isSuccess && listGroup === undefined);
  const group = listGroup ?? single.data;
  const level: NotificationLevel = group?.notification_level ?? 'all';
  const mutedHere = useMutedHere(groupId);
  const outbox = useOutbox(groupId);
  const typing = typingText(useTyping(groupId).map((entry) => entry.name ?? 'Someone'));
  const setLevel = useSetNotificationLevel();
  const focused = useWindowFocus();

  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const rootRef = useRef<HTMLDivElement | null>(null);
  const composerAreaRef = useRef<HTMLDivElement | null>(null);
  const searchInputRef = useRef<HTMLInputElement | null>(null);

  const fetchOlder = useCallback(() => {
    void query.fetchPreviousPage({ cancelRefetch: false });
  }, [query]);
  const divider = useDividerState({
    groupId,
    myId,
    messages,
    messagesLoaded: query.isSuccess && messages.length >= 0 && query.data !== undefined,
    messagesFetching: query.isFetching,
    pagesHeld: query.data?.pages.length ?? 0,
    hasOlder: query.hasPreviousPage,
    olderFailed: query.isFetchPreviousPageError,
    fetchingOlder: query.isFetchingPreviousPage,
    fetchOlder,
    listGroup,
    listFetching: groups.isFetching,
    singleGroup: single.data,
    hasTarget: target !== null,
  });

  const [searchOpen, setSearchOpen] = useState(false);
  const w = useMessageWindow({
    groupId,
    myId,
    messages,
    query,
    divider: divider.state,
    firstUnreadId: divider.firstUnreadId,
    targetMessageId: target,
    outboxCount: outbox.length,
    searchOpen,
    scrollerRef,
    contentRef,
  });

  useReadReceipts({
    groupId,
    myId,
    rows: w.rows,
    active: focused && divider.messagesFresh && divider.state?.fresh === true,
    atBottom: w.atBottom,
    atLiveEdge: w.atLiveEdge,
    unreadCount: group?.unread_count ?? 0,
    scrollerRef,
    contentRef,
  });

  const search = useConversationSearch({
    messages,
    dividerKey: divider.state === null ? 'none' : divider.state.fresh ? 'fresh' : 'cached',
    scrollToMessage: w.scrollToMessage,
    setHighlightedId: w.setHighlightedId,
    markInteracted: w.markInteracted,
    open: searchOpen,
    setOpen: setSearchOpen,
  });

  const { markInteracted } = w;
  // Each opening (again while open, too) focuses the field and selects its text.
  const [focusSearch, setFocusSearch] = useState(0);
  const openSearch = useCallback(() => {
    markInteracted();
    setSearchOpen(true);
    setFocusSearch((n) => n + 1);
  }, [markInteracted]);
  useLayoutEffect(() => {
    if (focusSearch === 0) return;
    searchInputRef.current?.focus();
    searchInputRef.current?.select();
  }, [focusSearch]);

  // Ctrl+F inside a conversation searches the conversation, not the page.
  useEffect(() => {
    const onFind = (event: Event) => {
      event.preventDefault();
      openSearch();
    };
    window.addEventListener('tv:find', onFind);
    return () => window.removeEventListener('tv:find', onFind);
  }, [openSearch]);

  // The composer area's height, for the "Jump to latest" button above it.
  useLayoutEffect(() => {
    const area = composerAreaRef.current;
    const root = rootRef.current;
    if (!area || !root || typeof ResizeObserver === 'undefined') return;
    const write = () => root.style.setProperty('--composer-h', `${area.offsetHeight}px`);
    write();
    const observer = new ResizeObserver(write);
    observer.observe(area);
    return () => observer.disconnect();
  }, []);

  // Voice notes play on into the next one of this conversation.
  const messagesRef = useRef(messages);
  useEffect(() => {
    messagesRef.current = messages;
  });
  useEffect(() => {
    setNextVoiceNoteResolver((gid, messageId) => {
      if (gid !== groupId) return null;
      const list = messagesRef.current;
      const at = list.findIndex((m) => m.id === messageId);
      const next = at >= 0 ? list[at + 1] : undefined;
      return next && messageKind(next) === 'audio' ? next : null;
    });
    return () => setNextVoiceNoteResolver(null);
  }, [groupId]);

  // View state.
  const [replyTo, setReplyTo] = useState<Message | null>(null);
  const [editing, setEditing] = useState<Message | null>(null);
  const [menuMessage, setMenuMessage] = useState<Message | null>(null);
  const actionsMenu = useContextMenu();
  const [picker, setPicker] = useState<{ message: Message; anchor: AnchorRect } | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<Message | null>(null);
  const [groupInfoOpen, setGroupInfoOpen] = useState(false);
  const [reportTarget, setReportTarget] = useState<ReportTarget | null>(null);
  const [lightbox, setLightbox] = useState<{ items: LightboxItem[]; index: number } | null>(null);
  const [dragging, setDragging] = useState(false);
  const hideBlock = useHideBlock();
  const setBlockConfirm = hideBlock.setConfirm;

  const startReply = useCallback((message: Message) => {
    setEditing(null);
    setReplyTo(message);
  }, []);
  const startEdit = useCallback((message: Message) => {
    setReplyTo(null);
    setEditing(message);
  }, []);

  const openMedia = useCallback((url: string) => {
    pauseVoiceNote();
    const items: LightboxItem[] = messagesRef.current
      .filter((m) => m.media_url && (m.type === 'image' || m.type === 'video') && !m.is_deleted)
      .map((m) => ({ url: m.media_url!, kind: m.type === 'video' ? 'video' : 'image' }));
    const index = Math.max(0, items.findIndex((item) => item.url === url));
    if (items.length > 0) setLightbox({ items, index });
  }, []);

  const { openAt: menuOpenAt, openFromButton: menuOpenFromButton } = actionsMenu;
  const openRowMenu = useCallback(
    (event: MouseEvent, message: Message) => {
      if ((window.getSelection()?.toString() ?? '') !== '') return;
      if (messageKind(message) === 'deleted') {
        event.preventDefault();
        return;
      }
      setMenuMessage(message);
      menuOpenAt(event);
    },
    [menuOpenAt],
  );
  const openMoreMenu = useCallback(
    (button: HTMLButtonElement, message: Message) => {
      setMenuMessage(message);
      menuOpenFromButton(button);
    },
    [menuOpenFromButton],
  );
  const openPicker = useCallback((button: Element, message: Message) => {
    const rect = button.getBoundingClientRect();
    setPicker({ message, anchor: { top: rect.top, bottom: rect.bottom, left: rect.left, width: rect.width } });
  }, []);
  const onToggleReaction = useCallback(
    (message: Message, emoji: string) => {
      const mine = myReaction(message.reactions, myId);
      void toggleReaction(groupId, message, myId, mine === emoji ? null : emoji);
    },
    [groupId, myId],
  );
  const { jumpToMessage } = w;
  const onJumpTo = useCallback(
    (messageId: number) => {
      if (jumpToMessage(messageId)) return;
      void router.navigate({ to: '/chat/$groupId', params: { groupId: String(groupId) }, search: { message: messageId } });
    },
    [jumpToMessage, router, groupId],
  );
  const nameOf = useCallback(
    (userId: number) => {
      if (userId === myId) return 'You';
      return messagesRef.current.find((m) => m.user.id === userId)?.user.name ?? null;
    },
    [myId],
  );

  const callbacks: BubbleCallbacks = useMemo(
    () => ({
      nameOf,
      onOpenMedia: openMedia,
      onContextMenu: openRowMenu,
      onMore: openMoreMenu,
      onReply: startReply,
      onReactMenu: openPicker,
      onToggleReaction,
      onJumpTo,
    }),
    [nameOf, openMedia, openRowMenu, openMoreMenu, startReply, openPicker, onToggleReaction, onJumpTo],
  );

  // Sending.
  const { afterSend: windowAfterSend } = w;
  const afterSend = useCallback(() => {
    setReplyTo(null);
    windowAfterSend();
  }, [windowAfterSend]);
  const reply = replyTo ? replySnapshot(replyTo) : undefined;

  const onSend = useCallback(
    async (text: string) => {
      try {
        await sendText(groupId, text, reply);
      } catch (error) {
        toast.info(errorMessage(error));
        throw error;
      }
      afterSend();
    },
    [groupId, reply, afterSend],
  );
  const sendFiles = useCallback(
    (files: File[], caption: string): boolean => {
      try {
        const queued = enqueueFiles(groupId, files, caption, reply);
        if (queued > 0) afterSend();
        return true;
      } catch (error) {
        toast.info(errorMessage(error));
        return false;
      }
    },
    [groupId, reply, afterSend],
  );
  const onVoice = useCallback(
    (result: VoiceNoteResult) => {
      try {
        enqueueVoice(groupId, result, reply);
        afterSend();
      } catch (error) {
        toast.info(errorMessage(error));
      }
    },
    [groupId, reply, afterSend],
  );
  const mentionSource = useCallback((q: string) => fetchChatMentionables(groupId, q), [groupId]);
  const onTextChange = useCallback(
    (text: string) => {
      if (text.trim() !== '') notifyTyping(groupId);
    },
    [groupId],
  );
  const editNewestOwn = useCallback(() => {
    const list = messagesRef.current;
    for (let i = list.length - 1; i >= 0; i--) {
      const m = list[i]!;
      if (m.user.id === myId && isEditableMessage(m)) {
        startEdit(m);
        return;
      }
    }
  }, [myId, startEdit]);

  const onSaveEdit = useCallback(
    async (text: string) => {
      if (!editing) return;
      if (text.trim() === (editing.content ?? '').trim()) {
        setEditing(null);
        return;
      }
      await editMessage(groupId, editing, text);
      setEditing(null);
    },
    [editing, groupId],
  );

  // Drag and drop over the whole view.
  const onDragOver = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    if (!dragging) setDragging(true);
  };
  const onDragLeave = (event: DragEvent) => {
    const next = event.relatedTarget as Node | null;
    if (next && rootRef.current?.contains(next)) return;
    setDragging(false);
  };
  const onDrop = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    setDragging(false);
    const files = Array.from(event.dataTransfer.files);
    if (files.length > 0) sendFiles(files, '');
  };

  const missingTarget =
    target !== null &&
    divider.messagesFresh &&
    ((query.data?.pages.some((page) => page.missingTarget) ?? false) ||
      (divider.state?.fresh === true && !messages.some((m) => m.id === target)));

  // The entries' callbacks only run on a choice, never while rendering.
  /* eslint-disable react-hooks/refs */
  const menuItems = menuMessage
    ? messageMenuItems(menuMessage, {
        mine: menuMessage.user.id === myId,
        canEdit: isEditableMessage(menuMessage),
        onReply: startReply,
        onReact: (m) => {
          const row = document.getElementById(`message-${m.id}`);
          if (row) openPicker(row, m);
        },
        onOpenMedia: (m) => m.media_url && openMedia(m.media_url),
        onEdit: startEdit,
        onDelete: setConfirmDelete,
        onReport: setReportTarget,
        onBlock: (request) => setBlockConfirm(request),
      })
    : [];
  /* eslint-enable react-hooks/refs */

  const groupName = group?.name ?? null;
  const atFirstRow = w.start === 0;
  const showRows = !query.isPending && !(query.isError && messages.length === 0);

  return (
    <div
      ref={rootRef}
      className="cv-root"
      onDragEnter={onDragOver}
      onDragOver={onDragOver}
      onDragLeave={onDragLeave}
      onDrop={onDrop}
    >
      <ConversationHeader
        group={group}
        level={level}
        mutedHere={mutedHere}
        typing={typing}
        searchOpen={search.open}
        onShowGroups={onShowGroups}
        groupsLabel={groupsLabel}
        onGroupInfo={() => setGroupInfoOpen(true)}
        onLevel={(next) => {
          if (group) setLevel.mutate({ groupId, level: next, previous: level });
        }}
        onUnmuteHere={() => alertPrefsStore.toggleMute(groupId)}
        onToggleSearch={() => (search.open ? search.close() : openSearch())}
      />
      {missingTarget && (
        <div className="cv-notice" role="status">
          {MISSING_TARGET}
        </div>
      )}
      {search.open && (
        <SearchBar
          inputRef={searchInputRef}
          text={search.text}
          onText={search.setText}
          count={search.matches.length}
          index={search.index}
          groupName={groupName}
          hasOlder={query.hasPreviousPage}
          loadingOlder={query.isFetchingPreviousPage}
          onSearchOlder={() => void query.fetchPreviousPage()}
          onMove={search.moveTo}
          onClose={search.close}
        />
      )}
      <div
        ref={scrollerRef}
        className="cv-scroller"
        onScroll={w.onScroll}
        onWheel={w.onWheel}
        onPointerDown={w.onPointerDown}
        onKeyDown={w.onKeyDown}
      >
        <div ref={contentRef} className="cv-content">
          {query.isPending ? (
            <PageSpinner />
          ) : query.isError && messages.length === 0 ? (
            <ErrorState message={errorMessage(query.error)} onRetry={() => void query.refetch()} />
          ) : null}
          {showRows && (
            <MessageList
              groupId={groupId}
              myId={myId}
              groupName={groupName}
              rows={w.rows}
              anyLoaded={messages.length > 0}
              firstUnreadId={divider.firstUnreadId}
              highlightedId={w.highlightedId}
              callbacks={callbacks}
              olderFetching={query.isFetchingPreviousPage}
              olderFailed={query.isFetchPreviousPageError}
              atFirstRow={atFirstRow}
              hasOlder={query.hasPreviousPage}
              newerFetching={query.isFetchingNextPage}
              newerFailed={query.isFetchNextPageError}
              reachesEnd={w.reachesEnd}
              atLiveEdge={w.atLiveEdge}
              empty={messages.length === 0 && outbox.length === 0}
              onRetryOlder={w.retryOlder}
              onRetryNewer={w.retryNewer}
            />
          )}
          {showRows &&
            w.atLiveEdge &&
            outbox.map((item) => (
              <OutboxBubble
                key={item.id}
                item={item}
                text={stripMentionMarkup(item.kind === 'text' ? item.content : item.caption) || null}
                onRetry={() => {
                  try {
                    retry(item.id);
                  } catch (error) {
                    toast.info(errorMessage(error));
                  }
                }}
                onCancel={() => remove(item.id)}
              />
            ))}
        </div>
      </div>
      <div ref={composerAreaRef} className="cv-composer-area">
        {editing ? (
          <Composer
            key={`edit-${editing.id}`}
            autoFocus
            placeholder={editing.type === 'text' ? 'Message' : 'Add a caption'}
            ariaLabel="Edit message"
            initial={decodeMentions(editing.content)}
            confirmIcon
            mentionSource={mentionSource}
            mentionKey={`group-${groupId}`}
            onSend={onSaveEdit}
            onEscape={() => setEditing(null)}
            banner={
              <ComposerBanner
                label="Editing message"
                snippet={stripMentionMarkup(editing.content) || messageSnippet(replySnapshot(editing))}
                cancelLabel="Cancel edit"
                edit
                onCancel={() => setEditing(null)}
              />
            }
          />
        ) : (
          <Composer
            key={groupId}
            placeholder="Message"
            ariaLabel={`Message ${groupName ?? ''}`.trim()}
            autoFocus={target === null}
            accept={CHAT_MEDIA_ACCEPT}
            mentionSource={mentionSource}
            mentionKey={`group-${groupId}`}
            draftKey={`group-${groupId}`}
            onSend={onSend}
            onFiles={sendFiles}
            onVoice={onVoice}
            onTextChange={onTextChange}
            onArrowUpEmpty={editNewestOwn}
            onEscape={replyTo ? () => setReplyTo(null) : undefined}
            banner={
              replyTo ? (
                <ComposerBanner
                  label={
                    replyTo.user.id === myId ? (
                      <NameWithBadge name="You" />
                    ) : (
                      <NameWithBadge name={replyTo.user.name ?? 'Member'} emberline={replyTo.user.has_emberline === true} />
                    )
                  }
                  snippet={messageSnippet(replySnapshot(replyTo))}
                  cancelLabel="Cancel reply"
                  onCancel={() => setReplyTo(null)}
                />
              ) : undefined
            }
          />
        )}
        <p className="cv-hint">{HINT}</p>
      </div>
      {w.showJump && <JumpToLatest unseen={w.unseen} loading={w.loadingLatest} onClick={w.jumpToLatest} />}
      {dragging && (
        <div className="cv-drop">
          <div className="cv-drop-box">
            <strong>Drop to send</strong>
            <span>Images and videos</span>
          </div>
        </div>
      )}
      <ContextMenu
        anchor={menuMessage ? actionsMenu.anchor : null}
        items={menuItems}
        onClose={() => {
          actionsMenu.close();
          setMenuMessage(null);
        }}
      />
      {picker && (
        <ReactionPicker
          anchor={picker.anchor}
          current={myReaction(picker.message.reactions, myId)}
          onPick={(emoji) => void toggleReaction(groupId, picker.message, myId, emoji)}
          onClose={() => setPicker(null)}
        />
      )}
      <ConfirmDialog
        open={confirmDelete !== null}
        title="Delete for everyone?"
        body="Everyone in this group will see “This message was deleted” instead."
        confirmLabel="Delete"
        destructive
        onClose={() => setConfirmDelete(null)}
        onConfirm={() => {
          const m = confirmDelete;
          setConfirmDelete(null);
          if (!m) return;
          if (editing?.id === m.id) setEditing(null);
          void deleteForEveryone(groupId, m);
        }}
      />
      <ConfirmDialog
        open={hideBlock.confirm !== null}
        title={hideBlock.dialogProps.title}
        body={hideBlock.dialogProps.body}
        confirmLabel={hideBlock.dialogProps.confirmLabel}
        destructive
        loading={hideBlock.busy}
        onClose={() => setBlockConfirm(null)}
        onConfirm={hideBlock.run}
      />
      {reportTarget && <ReportDialog target={reportTarget} onClose={() => setReportTarget(null)} />}
      <GroupInfoDialog
        group={group ?? null}
        open={groupInfoOpen}
        onClose={() => setGroupInfoOpen(false)}
        level={level}
        onLevel={(next) => {
          if (group && next !== level) setLevel.mutate({ groupId, level: next, previous: level });
        }}
        mutedHere={mutedHere}
        onUnmuteHere={() => alertPrefsStore.toggleMute(groupId)}
      />
      {lightbox && <Lightbox items={lightbox.items} index={lightbox.index} onClose={() => setLightbox(null)} />}
    </div>
  );
}
