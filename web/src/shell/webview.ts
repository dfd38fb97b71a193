// The zoom factor of this page's web view: the web UI's text size. The window's
// own zoom keys work beside it and do not change it.
import { invoke } from './core';

export async function setZoom(factor: number): Promise<void> {
  await invoke('plugin:webview|set_webview_zoom', { value: factor });
}
