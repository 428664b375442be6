// The document-wide Hebrew text actions and the clean-up wizard.
import type { HebrewActions } from "./storyHooks.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export function createHebrewActions(_app: VelmoraApp): HebrewActions {
  return { run: () => false };
}
