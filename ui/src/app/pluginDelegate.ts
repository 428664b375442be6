// The plugin engine's seam: made first of all components, given three
// callbacks and the delegate through which plugins reach the page.
import { getI18n } from "../i18n/i18n.ts";
import { getThemeManager } from "../ui/themeManager.ts";
import { getSeams, type PluginDelegate, type PluginEngineLike } from "./seams.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

function joinedStoryText(app: VelmoraApp): string {
  return app.storyEditor.getStory().map((paragraph) => paragraph.text).join(" ");
}

export function buildPluginDelegate(app: VelmoraApp): PluginDelegate {
  return {
    getStory: () => app.storyEditor?.getStory() ?? [],
    loadStory: (paragraphs) => {
      app.storyEditor.loadStory(paragraphs, true);
      app.scheduleWordCount();
    },
    getSelectedText: () => window.getSelection()?.toString() ?? "",
    replaceSelection: (text) => {
      const selection = window.getSelection();
      if (!selection || selection.rangeCount === 0) return;
      const range = selection.getRangeAt(0);
      range.deleteContents();
      range.insertNode(document.createTextNode(text));
      app.scheduleWordCount();
    },
    getDocumentTitle: () => app.documentTitle,
    getStats: () => {
      const text = joinedStoryText(app);
      return { wordCount: text.match(/\S+/g)?.length ?? 0, charCount: text.length, paragraphCount: app.storyEditor.getStory().length };
    },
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
