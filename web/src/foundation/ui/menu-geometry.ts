// Where menus open, and how they stay inside the window.

export interface MenuAnchor {
  x: number;
  y: number;
}

export const MENU_MARGIN = 8;
export const MENU_MIN_WIDTH = 176;
export const MENU_BUTTON_GAP = 4;

/** The top-left corner nearest to the anchor that keeps a box of this size the margin inside the window. */
export function placeInWindow(
  anchor: MenuAnchor,
  size: { width: number; height: number },
  view: { width: number; height: number },
): MenuAnchor {
  return {
    x: Math.max(MENU_MARGIN, Math.min(anchor.x, view.width - size.width - MENU_MARGIN)),
    y: Math.max(MENU_MARGIN, Math.min(anchor.y, view.height - size.height - MENU_MARGIN)),
  };
}

/** Below a button, right edges aligned (for a menu of the smallest width). */
export function anchorBelow(rect: { right: number; bottom: number }): MenuAnchor {
  return { x: rect.right - MENU_MIN_WIDTH, y: rect.bottom + MENU_BUTTON_GAP };
}
