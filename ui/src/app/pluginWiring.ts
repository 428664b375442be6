// The plugin engine joined to the page: its commands become palette items with
// plain-text fields, its toasts the page's, and a plugin's story writes go
// through the story editor, so each is one undoable step that stores, marks
// the document changed and lays out as every edit of the editor does.
import type { StoryParagraph } from "../document/types.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import { PluginEngine, type PluginCommandItem, type PluginDelegate } from "../plugins/pluginEngine.ts";
import { mergePluginStory, replaceSelectionInStory, toPluginParagraph } from "../plugins/storyMerge.ts";
import type { PaletteItem } from "../ui/paletteSearch.ts";
import { provideSeams, type PluginEngineCallbacks } from "./seams.ts";

// The history's name for the step, in the editor's own way of naming its steps.
const EDIT_DESCRIPTION = "עריכת תוסף";

/** A plugin's whole list merged into the editor's story by id, as one step; nothing when it changes nothing. */
export function applyPluginStory(editor: StoryEditor | null | undefined, posted: readonly StoryParagraph[]): void {
  if (!editor) return;
  const merged = mergePluginStory(editor.getStory(true), posted.map(toPluginParagraph));
  if (merged.changed) editor.replaceStory(EDIT_DESCRIPTION, merged.paragraphs);
}

/** The editor's selection replaced by plain text, as one step. */
export function replacePluginSelection(editor: StoryEditor | null | undefined, text: string): void {
  const selection = editor?.getStorySelection();
  if (!editor || !selection) return;
  const story = replaceSelectionInStory(editor.getStory(true), selection, text);
  if (story) editor.replaceStory(EDIT_DESCRIPTION, story);
}

function paletteItem(command: PluginCommandItem): PaletteItem {
  const item: PaletteItem = { id: command.id, title: command.title, category: command.category, icon: "plugin", action: command.action };
  if (command.shortcut) item.shortcut = command.shortcut;
  return item;
}

/** The engine for the page, made before any other component. */
export function createPluginEngine(callbacks: PluginEngineCallbacks, delegate: PluginDelegate): PluginEngine {
  return new PluginEngine({
    onCommandRegistered: (command) => callbacks.registerCommand(paletteItem(command)),
    onCommandUnregistered: (id) => callbacks.unregisterCommand(id),
    onToast: (message, isError) => callbacks.notify(message, isError),
    delegate,
  });
}

provideSeams({ pluginEngine: createPluginEngine });
