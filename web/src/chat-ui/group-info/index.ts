export { GroupInfoDialog, createdOnText, type GroupInfoDialogProps } from './GroupInfoDialog';
