// Files dragged over anywhere in the conversation: the drop overlay shows
// while they are over the view, and dropping them sends them at once.
import { useState, type DragEvent, type RefObject } from 'react';

function hasFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes('Files');
}

export function useFileDrop(rootRef: RefObject<HTMLElement | null>, sendFiles: (files: File[], caption: string) => boolean) {
  const [dragging, setDragging] = useState(false);

  const onDragOver = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    if (!dragging) setDragging(true);
  };
  // Moving onto a child of the view is not leaving it.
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

  return { dragging, handlers: { onDragEnter: onDragOver, onDragOver, onDragLeave, onDrop } };
}

export function DropOverlay() {
  return (
    <div className="cv-drop">
      <div className="cv-drop-box">
        <strong>Drop to send</strong>
        <span>Images and videos</span>
      </div>
    </div>
  );
}
