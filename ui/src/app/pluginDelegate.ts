// The plugin engine's seam: made first of all components, given three
// callbacks and the delegate through which plugins reach the page.
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import { getI18n } from "../i18n/i18n.ts";
import { pluginStoryStats } from "../plugins/pluginEngine.ts";
import type { CommandPalette } from "../ui/commandPalette.ts";
import { getThemeManager } from "../ui/themeManager.ts";
import type { ViewMode } from "../ui/topSystemBar.ts";
import { getSeams, type PluginDelegate, type PluginEngineLike } from "./seams.ts";
import { applyPluginStory, replacePluginSelection } from "./pluginWiring.ts";
import { showToast } from "./toasts.ts";

/** What plugins reach of the page; the components are absent while the page is being built. */
export interface PluginHost {
  readonly storyEditor: StoryEditor | undefined;
  readonly canvas: Pick<SpreadCanvas, "getZoom" | "scrollToPage" | "toggleMarginsGuide" | "toggleBaselineGuide"> | undefined;
  readonly commandPalette: Pick<CommandPalette, "registerItem" | "unregisterItem"> | undefined;
  readonly documentTitle: string;
  readonly currentViewMode: ViewMode;
  readonly pages: readonly unknown[];
  readonly activePageIndex: number;
  switchView(mode: ViewMode): void;
  setZoom(percent: number): void;
}

export function buildPluginDelegate(host: PluginHost): PluginDelegate {
  return {
    getStory: () => host.storyEditor?.getStory(true) ?? [],
    // A plugin's writes are edits of the editor: merged, one undo step, stored and laid out.
    loadStory: (paragraphs) => applyPluginStory(host.storyEditor, paragraphs),
    getSelectedText: () => window.getSelection()?.toString() ?? "",
    replaceSelection: (text) => replacePluginSelection(host.storyEditor, text),
    getDocumentTitle: () => host.documentTitle,
    getStats: () => pluginStoryStats(host.storyEditor?.getStory() ?? []),
    getViewMode: () => host.currentViewMode,
    setViewMode: (mode) => host.switchView(mode),
    getTheme: () => getThemeManager().getSettings().paletteId,
    getLanguage: () => getI18n().getLanguage(),
    getPageCount: () => host.pages.length,
    getActivePageIndex: () => host.activePageIndex,
    scrollToPage: (index) => host.canvas!.scrollToPage(index),
    getZoom: () => host.canvas?.getZoom() ?? 100,
    setZoom: (percent) => host.setZoom(percent),
    toggleMarginsGuide: () => host.canvas!.toggleMarginsGuide(),
    toggleBaselineGuide: () => host.canvas!.toggleBaselineGuide(),
  };
}

export function initPluginEngine(host: PluginHost): PluginEngineLike | null {
  const factory = getSeams().pluginEngine;
  if (!factory) return null;
  return factory(
    {
      registerCommand: (item) => host.commandPalette?.registerItem(item),
      notify: (text, isError) => showToast(text, isError),
      unregisterCommand: (id) => host.commandPalette?.unregisterItem(id),
    },
    buildPluginDelegate(host),
  );
}
