// The story panel around the editor: a scroller for the editor and the split
// divider. The toolbar and the find bar join it here.
import type { StoryEditor } from "../editor/storyEditor.ts";
import { el } from "../ui/kit.ts";
import type { StoryPanel } from "./storyHooks.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export function createStoryPanel(_app: VelmoraApp): StoryPanel {
  const element = el("section", "vmr-story-panel");
  element.style.display = "none";
  const editorHost = el("div", "vmr-story-scroll");
  element.append(editorHost);
  const divider = el("div", "vmr-split-divider", { role: "separator", "aria-orientation": "vertical" });
  divider.style.display = "none";
  let editor: StoryEditor | null = null;
  return {
    element,
    editorHost,
    divider,
    attachEditor(next) {
      editor = next;
    },
    refreshToolbar() {},
    showFindBar() {},
    hideFindBar() {
      editor?.getElement().focus();
    },
    isFindBarShown: () => false,
    applyLanguage() {},
  };
}
