// One open group conversation: the header, the in-chat search, the windowed
// message list with its divider and read receipts, the member's pending
// messages, "Jump to latest", and the composer in its normal, reply and edit
// modes, with the menus and dialogs that act on a message or the group.
// Each of those is its own piece; this view puts them together.
import { memo, useCallback, useMemo, useRef, useState } from 'react';
import { createMessageFlattener, pruneMessagesCache } from '../../chat/cache-editors';
import type { MessagesData } from '../../chat/keys';
import { typingText } from '../../chat/message-text';
import { useOutbox } from '../../chat/outbox';
import { useMessages } from '../../chat/queries';
import { useTyping } from '../../chat/typing';
import { errorMessage } from '../../foundation/api-error';
import { useMe } from '../../foundation/me';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { Lightbox } from '../../foundation/ui/Lightbox';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { useLatest } from '../../foundation/use-latest';
import { GroupInfoDialog } from '../group-info';
import { JumpToLatest } from '../message-list/JumpToLatest';
import { MessageList } from '../message-list/MessageList';
import { OlderPageKeeper } from '../message-list/OlderPageKeeper';
import { blockKeyAt } from '../message-list/row-blocks';
import { useDividerState } from '../message-list/use-divider-state';
import { useMessageWindow } from '../message-list/use-message-window';
import { useReadReceipts } from '../message-list/use-read-receipts';
import { ConversationComposer } from './ConversationComposer';
import { ConversationHeader } from './ConversationHeader';
import { DropOverlay, useFileDrop } from './file-drop';
import { MessageActionLayer } from './MessageActionLayer';
import { PendingMessages } from './PendingMessages';
import { SearchBar } from './SearchBar';
import { useComposerHeight } from './use-composer-height';
import { useConversationGroup } from './use-conversation-group';
import { useConversationSearch } from './use-conversation-search';
import { useMediaViewer } from './use-media-viewer';
import { useMessageActions } from './use-message-actions';
import { useNextVoiceNote } from './use-next-voice-note';
import { useReplyEdit } from './use-reply-edit';
import { useSearchOpening } from './use-search-opening';
import { useStableCallback } from './use-stable-callback';
import { useSending } from './use-sending';
import { useWindowFocus } from './use-window-focus';
import '../message-list/message-list.css';
import './conversation.css';

export interface ConversationViewProps {
  groupId: number;
  targetMessageId?: number;
  onShowGroups?: () => void;
  groupsLabel?: string;
  /** Whether the composer takes the focus when the view opens at the newest messages. */
  composerFocus?: boolean;
}

const MISSING_TARGET = "That message isn't available any more — it may have been deleted. Showing the latest instead.";

// Memoised: the conversation renders for every arrival, the dialog only when what it shows changes.
const GroupInfo = memo(GroupInfoDialog);

export function ConversationView({
  groupId,
  targetMessageId,
  onShowGroups,
  groupsLabel = 'Show groups',
  composerFocus = true,
}: ConversationViewProps) {
  const target = targetMessageId ?? null;
  // Before the message query starts: a cached stretch that cannot serve this opening is dropped.
  useState(() => pruneMessagesCache(groupId, target));

  const me = useMe();
  const myId = me.data?.user.id ?? -1;
  const query = useMessages(groupId, target);
  const [flatten] = useState(createMessageFlattener);
  const messages = useMemo(() => flatten(query.data as MessagesData | undefined), [flatten, query.data]);
  const chat = useConversationGroup(groupId);
  const { group } = chat;
  const outbox = useOutbox(groupId);
  const typing = typingText(useTyping(groupId).map((entry) => entry.name ?? 'Someone'));
  const focused = useWindowFocus();

  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const rootRef = useRef<HTMLDivElement | null>(null);
  const composerAreaRef = useRef<HTMLDivElement | null>(null);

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
    listGroup: chat.listGroup,
    listFetching: chat.listFetching,
    singleGroup: chat.singleGroup,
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
  const focusComposer = useCallback(() => composerAreaRef.current?.querySelector('textarea')?.focus(), []);
  const { inputRef: searchInputRef, openSearch, returnFocus } = useSearchOpening(setSearchOpen, w.markInteracted, focusComposer);
  const closeSearch = useStableCallback(() => {
    returnFocus();
    search.close();
  });
  const toggleSearch = useStableCallback(() => (search.open ? closeSearch() : openSearch()));
  const [groupInfoOpen, setGroupInfoOpen] = useState(false);
  const openGroupInfo = useCallback(() => setGroupInfoOpen(true), []);
  const closeGroupInfo = useCallback(() => setGroupInfoOpen(false), []);
  const changeLevel = useStableCallback(chat.changeLevel);
  const unmuteHere = useStableCallback(chat.unmuteHere);

  useComposerHeight(rootRef, composerAreaRef);

  // For callbacks that run later (menus, the player, ↑ to edit): the messages as they are then.
  const messagesRef = useLatest(messages);
  useNextVoiceNote(groupId, messagesRef);

  const draft = useReplyEdit(groupId, myId, messagesRef);
  const media = useMediaViewer(messagesRef);
  const actions = useMessageActions({
    groupId,
    myId,
    messagesRef,
    draft,
    openMedia: media.openMedia,
    jumpToMessage: w.jumpToMessage,
    focusComposer,
  });
  const sending = useSending({
    groupId,
    replyTo: draft.replyTo,
    cancelReply: draft.cancelReply,
    windowAfterSend: w.afterSend,
  });
  const drop = useFileDrop(rootRef, sending.sendFiles);

  // "Jump to latest" and a send away from the live edge replace the pages, so the
  // target leaves the cache: once it has been loaded it exists, whatever is loaded now.
  const [targetSeen, setTargetSeen] = useState(false);
  const targetLoaded = targetSeen || (target !== null && messages.some((m) => m.id === target));
  if (targetLoaded !== targetSeen) setTargetSeen(true);
  const missingTarget =
    target !== null &&
    divider.messagesFresh &&
    ((query.data?.pages.some((page) => page.missingTarget) ?? false) || (divider.state?.fresh === true && !targetLoaded));

  const groupName = group?.name ?? null;
  const atFirstRow = w.start === 0;
  const leadBlockKey = useMemo(() => blockKeyAt(messages, w.start - 1), [messages, w.start]);
  const showRows = !query.isPending && !(query.isError && messages.length === 0);

  return (
    <div ref={rootRef} className="cv-root" {...drop.handlers}>
      <ConversationHeader
        group={group}
        level={chat.level}
        mutedHere={chat.mutedHere}
        typing={typing}
        searchOpen={search.open}
        onShowGroups={onShowGroups}
        groupsLabel={groupsLabel}
        onGroupInfo={openGroupInfo}
        onLevel={changeLevel}
        onUnmuteHere={unmuteHere}
        onToggleSearch={toggleSearch}
      />
      {/* Always in the page, so that a screen reader hears the text arrive in it. */}
      <div className="cv-notice" role="status">
        {missingTarget ? MISSING_TARGET : null}
      </div>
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
          onClose={closeSearch}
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
              leadBlockKey={leadBlockKey}
              anyLoaded={messages.length > 0}
              firstUnreadId={divider.firstUnreadId}
              highlightedId={w.highlightedId}
              callbacks={actions.callbacks}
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
          {showRows && w.atLiveEdge && <PendingMessages items={outbox} />}
          <OlderPageKeeper rows={w.rows} olderFetching={query.isFetchingPreviousPage} keeping={w.olderPageKeeping} />
        </div>
      </div>
      <ConversationComposer
        ref={composerAreaRef}
        groupId={groupId}
        groupName={groupName}
        myId={myId}
        autoFocus={target === null && composerFocus}
        draft={draft}
        sending={sending}
      />
      {w.showJump && <JumpToLatest unseen={w.unseen} loading={w.loadingLatest} onClick={w.jumpToLatest} />}
      {drop.dragging && <DropOverlay />}
      <MessageActionLayer layer={actions.layer} />
      <GroupInfo
        group={group ?? null}
        open={groupInfoOpen}
        onClose={closeGroupInfo}
        level={chat.level}
        onLevel={changeLevel}
        mutedHere={chat.mutedHere}
        onUnmuteHere={unmuteHere}
      />
      {media.viewer && <Lightbox items={media.viewer.items} index={media.viewer.index} onClose={media.closeMedia} />}
    </div>
  );
}
