// The story side of the page: the story panel, the formatting routes and the
// Hebrew actions over one host, and the editor's history steps.
import { createFormattingRoutes, type FormattingHost } from "./formattingRoutes.ts";
import { createHebrewActions, type HebrewActionsHost } from "./hebrewActions.ts";
import type { StoryPanel, StorySide } from "./storyHooks.ts";

/** What the story side needs of the page: the story panel's host with the routes' and the Hebrew actions' additions. */
export type AppStoryHost = FormattingHost & HebrewActionsHost;

/** The story side over its host; the panel is made first, as the host's `panel` answers with it. */
export function createStorySide(host: AppStoryHost, panel: StoryPanel): StorySide {
  return {
    panel,
    routes: createFormattingRoutes(host),
    hebrew: createHebrewActions(host),
    undoOrRedo(redo) {
      if (redo) host.editor.redo();
      else host.editor.undo();
    },
  };
}
