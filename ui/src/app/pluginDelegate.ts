// The plugin engine's seam: made first of all components, given three
// callbacks and the delegate through which plugins reach the page.
import { getI18n } from "../i18n/i18n.ts";
import { pluginStoryStats } from "../plugins/pluginEngine.ts";
import { getThemeManager } from "../ui/themeManager.ts";
import { getSeams, type PluginDelegate, type PluginEngineLike } from "./seams.ts";
import { applyPluginStory, replacePluginSelection } from "./pluginWiring.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export function buildPluginDelegate(app: VelmoraApp): PluginDelegate {
  return {
    getStory: () => app.storyEditor?.getStory(true) ?? [],
    // A plugin's writes are edits of the editor: merged, one undo step, stored and laid out.
    loadStory: (paragraphs) => applyPluginStory(app.storyEditor, paragraphs),
    getSelectedText: () => window.getSelection()?.toString() ?? "",
    replaceSelection: (text) => replacePluginSelection(app.storyEditor, text),
    getDocumentTitle: () => app.documentTitle,
    getStats: () => pluginStoryStats(app.storyEditor?.getStory() ?? []),
    getViewMode: () => app.currentViewMode,
    setViewMode: (mode) => app.switchView(mode),
    getTheme: () => getThemeManager().getSettings().paletteId,
    getLanguage: () => getI18n().getLanguage(),
    getPageCount: () => app.pages.length,
    getActivePageIndex: () => app.activePageIndex,
    scrollToPage: (index) => app.canvas.scrollToPage(index),
    getZoom: () => app.canvas?.getZoom() ?? 100,
    setZoom: (percent) => app.setZoom(percent),
    toggleMarginsGuide: () => app.canvas.toggleMarginsGuide(),
    toggleBaselineGuide: () => app.canvas.toggleBaselineGuide(),
  };
}

export function initPluginEngine(app: VelmoraApp): PluginEngineLike | null {
  const factory = getSeams().pluginEngine;
  if (!factory) return null;
  return factory(
    {
      registerCommand: (item) => app.commandPalette?.registerItem(item),
      notify: (text, isError) => app.showToast(text, isError),
      unregisterCommand: (id) => app.commandPalette?.unregisterItem(id),
    },
    buildPluginDelegate(app),
  );
}
