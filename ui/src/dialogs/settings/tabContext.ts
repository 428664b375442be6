// What every tab of the settings dialog is drawn with: the controller's
// callbacks, the notification, and the dialog's own redraws.
import type { PluginEntry } from "../../plugins/pluginEntry.ts";

// The part of the page's plugin engine the plugins tab uses.
export interface SettingsPluginEngine {
  getPlugins(): PluginEntry[];
  isActivated(id: string): boolean;
  togglePlugin(id: string, enabled: boolean): Promise<unknown>;
  setSafeMode(enabled: boolean): Promise<unknown>;
  getIsSafeMode(): boolean;
  getIsSaferActive(): boolean;
  openPluginsFolder(): Promise<unknown>;
  loadPlugins(): Promise<unknown>;
}

export type SettingsTabId = "appearance" | "accessibility" | "plugins" | "updates" | "logs";

export type GuideName = "margins" | "baseline";

export interface SettingsModalOptions {
  onLanguageChange?: (language: string) => void;
  onClose?: () => void;
  pluginEngine: SettingsPluginEngine;
  showToast: (text: string, isError?: boolean) => void;
  getZoom?: () => number;
  setZoom?: (percent: number) => void;
  getGuides?: () => { margins: boolean; baseline: boolean };
  setGuide?: (guide: GuideName, on: boolean) => void;
  onOpenWhatsNew?: () => void;
  // After an installer launched: the controller's quit, which asks first when the document is dirty.
  onUpdateLaunched?: () => void;
}

export interface TabContext {
  readonly options: SettingsModalOptions;
  readonly version: string;
  readonly logRetentionDays: number;
  setLogRetentionDays(days: number): void;
  toast(text: string): void;
  // A refusal or a failure: shown as an alert, never with the success mark.
  fail(text: string): void;
  // "label: value", the confirmation most controls show.
  notify(label: string, value: string): void;
  rebuild(): void;
  redrawPanel(): void;
  // Whether the dialog is still open on this tab, so a late answer may redraw it.
  isShowing(tab: SettingsTabId): boolean;
  hide(): void;
}

export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));
