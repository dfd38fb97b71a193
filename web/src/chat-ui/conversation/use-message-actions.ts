// What can be done to a message from its bubble or its actions menu: reply,
// react, open its media, jump to the message it quotes, edit, delete for
// everyone, report, or block its sender. Holds the menu, the reaction picker
// and the confirmations those open.
import { useRouter } from '@tanstack/react-router';
import { useCallback, useMemo, useState, type MouseEvent, type RefObject } from 'react';
import { hideBlockDialogProps, useHideBlock } from '../../chat/hide-block';
import { messageKind, myReaction } from '../../chat/message-text';
import { deleteForEveryone, toggleReaction } from '../../chat/mutations';
import type { Message } from '../../foundation/schemas';
import type { ReportTarget } from '../../foundation/ui/ReportDialog';
import { useContextMenu } from '../../foundation/ui/use-context-menu';
import { messageMenuItems } from '../bubbles/message-menu';
import type { BubbleCallbacks } from '../message-list/MessageList';
import type { AnchorRect } from '../reactions';
import { isEditableMessage } from './editable';
import type { ReplyEdit } from './use-reply-edit';

export interface MessageActionsOptions {
  groupId: number;
  myId: number;
  messagesRef: RefObject<readonly Message[]>;
  draft: ReplyEdit;
  openMedia: (url: string) => void;
  /** False when the message is not loaded: the conversation is then reopened around it. */
  jumpToMessage: (id: number) => boolean;
  focusComposer: () => void;
}

export function useMessageActions({ groupId, myId, messagesRef, draft, openMedia, jumpToMessage, focusComposer }: MessageActionsOptions) {
  const router = useRouter({ warn: false });
  const { startReply, startEdit, editing, cancelEdit } = draft;
  const [menuMessage, setMenuMessage] = useState<Message | null>(null);
  const actionsMenu = useContextMenu();
  const [picker, setPicker] = useState<{ message: Message; anchor: AnchorRect } | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<Message | null>(null);
  const [reportTarget, setReportTarget] = useState<ReportTarget | null>(null);
  const hideBlock = useHideBlock();
  const setBlockConfirm = hideBlock.setConfirm;

  const { openAt: menuOpenAt, openFromButton: menuOpenFromButton } = actionsMenu;
  // A right-click on selected text keeps the platform's menu for copying it.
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
    [messagesRef, myId],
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

  const { anchor: menuAnchor, close: menuClose } = actionsMenu;
  const { confirm: blockConfirm, busy: blockBusy, run: blockRun } = hideBlock;
  // What the menu, the picker and the dialogs show: built again only when one
  // of them opens, closes or changes, so that an arrival leaves them alone.
  const layer = useMemo(() => {
    // Rebuilt for the message the menu is open on; its entries act only when chosen.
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
    const closeMenu = () => {
      menuClose();
      setMenuMessage(null);
    };
    // The picker closes with the pick; the focus, on its button until then, goes back to writing.
    const pickReaction = (emoji: string | null) => {
      if (picker) void toggleReaction(groupId, picker.message, myId, emoji);
      focusComposer();
    };
    // A message deleted while being edited leaves the edit.
    const deleteConfirmed = () => {
      const m = confirmDelete;
      setConfirmDelete(null);
      if (!m) return;
      if (editing?.id === m.id) cancelEdit();
      void deleteForEveryone(groupId, m);
    };
    return {
      menu: { anchor: menuMessage ? menuAnchor : null, items: menuItems, close: closeMenu },
      picker: picker && { anchor: picker.anchor, current: myReaction(picker.message.reactions, myId) },
      pickReaction,
      closePicker: () => setPicker(null),
      deleteAsked: confirmDelete !== null,
      cancelDelete: () => setConfirmDelete(null),
      deleteConfirmed,
      hideBlock: { confirm: blockConfirm, setConfirm: setBlockConfirm, run: blockRun, dialogProps: hideBlockDialogProps(blockConfirm), busy: blockBusy },
      reportTarget,
      closeReport: () => setReportTarget(null),
    };
  }, [
    menuMessage,
    menuAnchor,
    menuClose,
    picker,
    confirmDelete,
    reportTarget,
    blockConfirm,
    blockBusy,
    blockRun,
    setBlockConfirm,
    editing,
    cancelEdit,
    groupId,
    myId,
    startReply,
    startEdit,
    openPicker,
    openMedia,
    focusComposer,
  ]);

  return { callbacks, layer };
}

export type MessageActions = ReturnType<typeof useMessageActions>;
