// Files dragged anywhere over the dialog that holds the anchor element: its title
// bar and footer as much as its body. The backdrop around it is not the dialog.
import { useEffect, useState, type RefObject } from 'react';
import { useLatest } from '../../foundation/use-latest';

function hasFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes('Files');
}

/** Whether files are being dragged over the dialog; dropped files go to `onFiles`. */
export function useDialogFileDrop(anchor: RefObject<HTMLElement | null>, active: boolean, onFiles: (files: FileList) => void): boolean {
  const [dragging, setDragging] = useState(false);
  const onFilesRef = useLatest(onFiles);

  useEffect(() => {
    const dialog = active ? anchor.current?.closest('dialog') : null;
    if (!dialog) return;
    // The dialog element itself is only ever the target over its backdrop.
    const inside = (node: EventTarget | null) => node instanceof Node && node !== dialog && dialog.contains(node);
    const over = (event: DragEvent) => {
      if (!hasFiles(event)) return;
      const here = inside(event.target);
      if (here) event.preventDefault();
      setDragging(here);
    };
    // Moving onto another part of the dialog is not leaving it.
    const leave = (event: DragEvent) => {
      if (!inside(event.relatedTarget)) setDragging(false);
    };
    const drop = (event: DragEvent) => {
      setDragging(false);
      if (!hasFiles(event) || !inside(event.target)) return;
      event.preventDefault();
      onFilesRef.current(event.dataTransfer!.files);
    };
    dialog.addEventListener('dragenter', over);
    dialog.addEventListener('dragover', over);
    dialog.addEventListener('dragleave', leave);
    dialog.addEventListener('drop', drop);
    return () => {
      dialog.removeEventListener('dragenter', over);
      dialog.removeEventListener('dragover', over);
      dialog.removeEventListener('dragleave', leave);
      dialog.removeEventListener('drop', drop);
      setDragging(false);
    };
  }, [active, anchor, onFilesRef]);

  return dragging;
}
