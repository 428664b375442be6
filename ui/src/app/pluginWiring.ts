// The plugin engine joined to the page: its commands become palette items, its
// toasts the page's, and its delegate works through the story editor, so a
// plugin's edit is one undoable step that stores, marks the document changed
// and lays out as every edit of the editor does.
import { runWhenIdle } from "../document/idle.ts";
import type { StoryParagraph } from "../document/types.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import { PluginEngine, type PluginCommandItem, type PluginDelegate } from "../plugins/pluginEngine.ts";
import { mergePluginStory, replaceSelectionInStory, type PluginParagraph } from "../plugins/storyMerge.ts";
import type { PaletteItem } from "../ui/paletteSearch.ts";

/**
 * What the page offers the plugins, supplied by the controller as a plain
 * object: the editor, the palette and the toasts, and the delegate's reads
 * and canvas operations under their own names.
 */
export interface PluginPageParts extends Omit<PluginDelegate, "getStory" | "loadStory" | "replaceSelection" | "openModal" | "on"> {
  editor(): StoryEditor | null | undefined;
  palette(): { registerItem(item: PaletteItem): void; unregisterItem(id: string): void } | null | undefined;
  showToast(message: string, isError: boolean): void;
}

// The history's name for the step, in the editor's own way of naming its steps.
const EDIT_DESCRIPTION = "עריכת תוסף";

function applyStory(editor: StoryEditor, paragraphs: StoryParagraph[] | undefined): void {
  if (paragraphs) editor.replaceStory(EDIT_DESCRIPTION, paragraphs);
}

export function pluginDelegate(parts: PluginPageParts): PluginDelegate {
  const { editor: currentEditor, palette: _palette, showToast: _toast, ...page } = parts;
  return {
    ...page,
    getStory: () => currentEditor()?.getStory(true) ?? [],
    loadStory: (posted: PluginParagraph[]) => {
      const editor = currentEditor();
      if (!editor) return;
      const merged = mergePluginStory(editor.getStory(true), posted);
      if (merged.changed) applyStory(editor, merged.paragraphs);
    },
    replaceSelection: (text: string) => {
      const editor = currentEditor();
      const selection = editor?.getStorySelection();
      if (!editor || !selection) return;
      applyStory(editor, replaceSelectionInStory(editor.getStory(true), selection, text));
    },
    getSelectedText: page.getSelectedText ?? (() => globalThis.getSelection?.()?.toString() ?? ""),
  };
}

// A palette item from a plugin command: the palette shows its texts as text nodes.
function paletteItem(command: PluginCommandItem): PaletteItem {
  const item: PaletteItem = { id: command.id, title: command.title, category: command.category, icon: "plugin", action: command.action };
  if (command.shortcut) item.shortcut = command.shortcut;
  return item;
}

/** The engine for the page, made before any other component. */
export function createPluginEngine(parts: PluginPageParts): PluginEngine {
  return new PluginEngine({
    onCommandRegistered: (command) => parts.palette()?.registerItem(paletteItem(command)),
    onCommandUnregistered: (id) => parts.palette()?.unregisterItem(id),
    onToast: (message, isError) => parts.showToast(message, isError),
    delegate: pluginDelegate(parts),
  });
}

/** Loads the plugins once the page is idle; a failure leaves the page without plugins. */
export function loadPluginsWhenIdle(engine: PluginEngine): void {
  runWhenIdle(() => {
    engine.loadPlugins().catch((error: unknown) => console.error("[PLUGIN-ENGINE] Failed to load plugins:", error));
  });
}
