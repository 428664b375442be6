// Component test page for the settings, about and what's-new screens: the
// page's services start as the application's entry starts them, and the
// screens, made by the same factories the controller calls, are handed to the
// test as `window.__VMR_PAGE__`. `makeScreens` stands in for the controller:
// each screen on first use, with recording callbacks.
import { exposePage } from "../support/pageStart.ts";
import { bellFactory, createAboutModal, createMajorUpdateModal, createSettingsModal, createUpdatesDrawer, startupUpdatesPrompt } from "../../src/app/settingsWiring.ts";
import type { InfoDialogDeps, PluginEngineLike } from "../../src/app/seams.ts";
import { emptyPluginEngine } from "../../src/dialogs/settings/pluginsTab.ts";
import { normalizePluginEntry } from "../../src/plugins/pluginEntry.ts";
import { UpdatesStateManager } from "../../src/updates/updatesState.ts";

interface Recorder {
  (entry: unknown[]): void;
}

function makeScreens(record: Recorder, pluginEngine: PluginEngineLike | null = null) {
  let settings: ReturnType<typeof createSettingsModal> | undefined;
  let about: ReturnType<typeof createAboutModal> | undefined;
  let drawer: ReturnType<typeof createUpdatesDrawer> | undefined;
  let major: ReturnType<typeof createMajorUpdateModal> | undefined;
  const screens = {
    get settingsModal() {
      settings ??= createSettingsModal({
        pluginEngine,
        showToast: (text) => record(["toast", text]),
        onLanguageChanged: (language) => record(["language", language]),
        onClose: () => record(["closed"]),
        getGuides: () => ({ margins: true, baseline: false }),
        setGuide: (kind, on) => record(["guide", kind, on]),
        getZoom: () => 100,
        setZoom: (percent) => record(["zoom", percent]),
        openWhatsNew: () => screens.openWhatsNew(),
      });
      return settings;
    },
    get aboutModal() {
      about ??= createAboutModal(info);
      return about;
    },
    get updatesDrawer() {
      drawer ??= createUpdatesDrawer(info);
      return drawer;
    },
    get majorUpdateModal() {
      major ??= createMajorUpdateModal(info);
      return major;
    },
    openSettings: (tab?: string) => screens.settingsModal.show(tab),
    openAbout: () => screens.aboutModal.show(),
    openWhatsNew: (version?: string) => screens.updatesDrawer.show(version),
    createBell: () => bellFactory(() => screens.openWhatsNew(), 18),
    async checkStartupUpdatesPrompt() {
      const version = await startupUpdatesPrompt();
      if (version) screens.majorUpdateModal.show(version);
    },
  };
  const info: InfoDialogDeps = { onClose: () => record(["closed"]), openSettingsUpdates: () => screens.openSettings("updates"), openWhatsNew: (v) => screens.openWhatsNew(v) };
  window.addEventListener("vmr-action", (event) => record(["action", (event as CustomEvent<{ action: string }>).detail.action]));
  return screens;
}

exposePage({ makeScreens, UpdatesStateManager, emptyPluginEngine, normalizePluginEntry });
