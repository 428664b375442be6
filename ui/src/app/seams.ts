// What later parts of the page plug into the controller: the plugin engine
// and the settings, about, updates-drawer and major-release dialogs, plus the
// bell the inspector shows. Each is provided once, before the controller is
// built, by a wiring module that the entry imports; until one is provided its
// actions are only logged.
import type { BellFactory } from "../inspector/contextualInspector.ts";
import type { StoryParagraph } from "../document/types.ts";
import type { PaletteItem } from "../ui/paletteSearch.ts";
import type { ViewMode } from "../ui/topSystemBar.ts";

/** The plugin engine's ways back into the page. */
export interface PluginEngineCallbacks {
  registerCommand(item: PaletteItem): void;
  notify(text: string, isError: boolean): void;
  unregisterCommand(id: string): void;
}

/** What plugins may ask of the page, carried out by the controller. */
export interface PluginDelegate {
  getStory(): StoryParagraph[];
  loadStory(paragraphs: StoryParagraph[]): void;
  getSelectedText(): string;
  replaceSelection(text: string): void;
  getDocumentTitle(): string;
  getStats(): { wordCount: number; charCount: number; paragraphCount: number };
  getViewMode(): ViewMode;
  setViewMode(mode: ViewMode): void;
  getTheme(): string;
  getLanguage(): string;
  getPageCount(): number;
  getActivePageIndex(): number;
  scrollToPage(index: number): void;
  getZoom(): number;
  setZoom(percent: number): void;
  toggleMarginsGuide(): void;
  toggleBaselineGuide(): void;
}

export interface PluginEngineLike {
  loadPlugins(): Promise<unknown>;
}

export type PluginEngineFactory = (callbacks: PluginEngineCallbacks, delegate: PluginDelegate) => PluginEngineLike;

/** A dialog made on first use; `show` takes a tab ("updates") or a version. */
export interface ShownDialog {
  show(target?: string): void;
}

/** What the settings dialog is given (besides the controller's toasts). */
export interface SettingsDialogDeps {
  pluginEngine: PluginEngineLike | null;
  showToast(text: string, isError?: boolean): void;
  onLanguageChanged(language: string): void;
  onClose(): void;
  getGuides(): { margins: boolean; baseline: boolean };
  setGuide(kind: "margins" | "baseline", on: boolean): void;
  getZoom(): number;
  setZoom(percent: number): void;
  openWhatsNew(): void;
}

export interface InfoDialogDeps {
  /** Shows the start screen again when no document is open. */
  onClose(): void;
  openSettingsUpdates(): void;
  openWhatsNew(version?: string): void;
}

export interface AppSeams {
  pluginEngine?: PluginEngineFactory;
  settingsModal?: (deps: SettingsDialogDeps) => ShownDialog;
  aboutModal?: (deps: InfoDialogDeps) => ShownDialog;
  updatesDrawer?: (deps: InfoDialogDeps) => ShownDialog;
  majorUpdateModal?: (deps: InfoDialogDeps) => ShownDialog;
  /** Asked at idle time after start: the version whose announcement is due, if any. */
  startupUpdatesPrompt?: () => Promise<string | null>;
  bellFactory?: BellFactory;
}

const provided: AppSeams = {};

export function provideSeams(seams: AppSeams): void {
  Object.assign(provided, seams);
}

export function getSeams(): Readonly<AppSeams> {
  return provided;
}
