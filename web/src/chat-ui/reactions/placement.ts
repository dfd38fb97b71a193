// Where the reaction picker opens: above its anchor when there is room, else
// below it, always kept inside the window.

export const PICKER_GAP = 6;
export const PICKER_MARGIN = 8;

export interface AnchorRect {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export function placeReactionPicker(
  anchor: AnchorRect,
  panel: { width: number; height: number },
  view: { width: number; height: number },
): { top: number; left: number } {
  let top = anchor.top - panel.height - PICKER_GAP;
  if (top < PICKER_MARGIN) top = Math.min(view.height - panel.height - PICKER_MARGIN, anchor.bottom + PICKER_GAP);
  const centred = anchor.left + anchor.width / 2 - panel.width / 2;
  const left = Math.max(PICKER_MARGIN, Math.min(centred, view.width - panel.width - PICKER_MARGIN));
  return { top, left };
}
