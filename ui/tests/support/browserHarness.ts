// Loaded into the page by the test server before the page's own script, for
// tests that drive the page's services directly: a separate copy of them,
// reached as `window.__VMR_HARNESS__`.
import { runWhenIdle } from "../../src/document/idle.ts";
import { getHostBridge } from "../../src/host/getHostBridge.ts";
import { HostSettingsStore, MIGRATION_KEYS } from "../../src/host/settingsStore.ts";
import { ModalController } from "../../src/ui/modalController.ts";
import * as find from "../../src/editor/find.ts";
import * as paragraphDom from "../../src/editor/paragraphDom.ts";
import * as paragraphs from "../../src/editor/paragraphs.ts";
import * as spans from "../../src/document/spans.ts";
import { StoryHistory } from "../../src/editor/history.ts";
import { StoryEditor } from "../../src/editor/storyEditor.ts";
import { cleanStoryInEditor, TextCleanupModal } from "../../src/dialogs/textCleanupModal.ts";

(window as unknown as Record<string, unknown>)["__VMR_HARNESS__"] = {
  getHostBridge,
  HostSettingsStore,
  MIGRATION_KEYS,
  ModalController,
  runWhenIdle,
  StoryEditor,
  StoryHistory,
  ...spans,
  ...paragraphs,
  ...paragraphDom,
  ...find,
  TextCleanupModal,
  cleanStoryInEditor,
};
