// Component test page for the plugin engine: the page's services start as the
// application's entry starts them; `setup` builds a story editor, the palette
// and the engine joined to them through the page's plugin wiring, with a
// delegate like the controller's, and records what reaches the page: toasts,
// story changes (the controller's store, dirty flag and layout hang on them)
// and view changes.
import { exposePage } from "../support/pageStart.ts";
import { applyPluginStory, createPluginEngine, replacePluginSelection } from "../../src/app/pluginWiring.ts";
import { createSettingsModal } from "../../src/app/settingsWiring.ts";
import { StoryEditor } from "../../src/editor/storyEditor.ts";
import { CommandPalette } from "../../src/ui/commandPalette.ts";
import type { StoryParagraph } from "../../src/document/types.ts";

interface Setup {
  story: StoryParagraph[];
  title?: string;
}

function setup(options: Setup) {
  const app = document.getElementById("app")!;
  const editor = new StoryEditor(app);
  editor.loadStory(options.story);
  const palette = new CommandPalette([]);
  const record = {
    toasts: [] as Array<[string, boolean]>,
    storyChanges: 0,
    views: [] as string[],
  };
  editor.onChange(() => record.storyChanges++);
  const engine = createPluginEngine(
    {
      registerCommand: (item) => palette.registerItem(item),
      unregisterCommand: (id) => palette.unregisterItem(id),
      notify: (message, isError) => record.toasts.push([message, isError]),
    },
    {
      getStory: () => editor.getStory(true),
      loadStory: (paragraphs) => applyPluginStory(editor, paragraphs),
      replaceSelection: (text) => replacePluginSelection(editor, text),
      getDocumentTitle: () => options.title ?? "",
      setViewMode: (mode) => record.views.push(mode),
      getPageCount: () => 3,
    },
  );
  // The settings dialog over this engine, as the controller makes it.
  const settings = () =>
    createSettingsModal({
      pluginEngine: engine,
      showToast: (message, isError) => record.toasts.push([message, isError ?? false]),
      onLanguageChanged: () => {},
      onClose: () => {},
      getGuides: () => ({ margins: false, baseline: false }),
      setGuide: () => {},
      getZoom: () => 100,
      setZoom: () => {},
      openWhatsNew: () => {},
    });
  return { editor, palette, engine, record, settings };
}

exposePage({ setup });
