// The menu, reaction picker and dialogs a message's actions open, drawn over
// the conversation.
import { ConfirmDialog } from '../../foundation/ui/ConfirmDialog';
import { ContextMenu } from '../../foundation/ui/ContextMenu';
import { ReportDialog } from '../../foundation/ui/ReportDialog';
import { ReactionPicker } from '../reactions';
import { memo } from 'react';
import type { MessageActions } from './use-message-actions';

function ActionLayer({ layer: actions }: { layer: MessageActions['layer'] }) {
  const { menu, picker, hideBlock, reportTarget } = actions;
  return (
    <>
      <ContextMenu anchor={menu.anchor} items={menu.items} onClose={menu.close} />
      {picker && (
        <ReactionPicker
          anchor={picker.anchor}
          current={picker.current}
          onPick={actions.pickReaction}
          onClose={actions.closePicker}
        />
      )}
      <ConfirmDialog
        open={actions.deleteAsked}
        title="Delete for everyone?"
        body="Everyone in this group will see “This message was deleted” instead."
        confirmLabel="Delete"
        destructive
        onClose={actions.cancelDelete}
        onConfirm={actions.deleteConfirmed}
      />
      <ConfirmDialog
        open={hideBlock.confirm !== null}
        title={hideBlock.dialogProps.title}
        body={hideBlock.dialogProps.body}
        confirmLabel={hideBlock.dialogProps.confirmLabel}
        destructive
        loading={hideBlock.busy}
        onClose={() => hideBlock.setConfirm(null)}
        onConfirm={hideBlock.run}
      />
      {reportTarget && <ReportDialog target={reportTarget} onClose={actions.closeReport} />}
    </>
  );
}

/** Memoised: renders when a menu, picker or dialog opens or closes, not at every arrival. */
export const MessageActionLayer = memo(ActionLayer);
