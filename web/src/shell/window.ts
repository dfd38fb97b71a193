// Questions about the window and the few changes the page may make to it. Sizes
// and positions are physical pixels. Without a label the calls concern the
// window of this page.
import { invoke } from './core';

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

export class ShellWindow {
  constructor(readonly label?: string) {}

  private call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(command, this.label === undefined ? args : { ...args, label: this.label });
  }

  title(): Promise<string> {
    return this.call('plugin:window|title');
  }
  isFocused(): Promise<boolean> {
    return this.call('plugin:window|is_focused');
  }
  isVisible(): Promise<boolean> {
    return this.call('plugin:window|is_visible');
  }
  isMinimized(): Promise<boolean> {
    return this.call('plugin:window|is_minimized');
  }
  isMaximized(): Promise<boolean> {
    return this.call('plugin:window|is_maximized');
  }
  isFullscreen(): Promise<boolean> {
    return this.call('plugin:window|is_fullscreen');
  }
  theme(): Promise<'light' | 'dark'> {
    return this.call('plugin:window|theme');
  }
  scaleFactor(): Promise<number> {
    return this.call('plugin:window|scale_factor');
  }
  innerSize(): Promise<PhysicalSize> {
    return this.call('plugin:window|inner_size');
  }
  outerSize(): Promise<PhysicalSize> {
    return this.call('plugin:window|outer_size');
  }
  innerPosition(): Promise<PhysicalPosition> {
    return this.call('plugin:window|inner_position');
  }
  outerPosition(): Promise<PhysicalPosition> {
    return this.call('plugin:window|outer_position');
  }
  currentMonitor(): Promise<Monitor | null> {
    return this.call('plugin:window|current_monitor');
  }
  async setFocus(): Promise<void> {
    await this.call('plugin:window|set_focus');
  }
  async setTitle(title: string): Promise<void> {
    await this.call('plugin:window|set_title', { value: title });
  }
  async toggleMaximize(): Promise<void> {
    await this.call('plugin:window|internal_toggle_maximize');
  }
}

/** The window of this page. */
export function getCurrentWindow(): ShellWindow {
  return new ShellWindow();
}

export function primaryMonitor(): Promise<Monitor | null> {
  return invoke('plugin:window|primary_monitor');
}
export function availableMonitors(): Promise<Monitor[]> {
  return invoke('plugin:window|available_monitors');
}
export function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
  return invoke('plugin:window|monitor_from_point', { x, y });
}
export function cursorPosition(): Promise<PhysicalPosition> {
  return invoke('plugin:window|cursor_position');
}
export function allWindowLabels(): Promise<string[]> {
  return invoke('plugin:window|get_all_windows');
}
