// The settings, about and what's-new screens handed to the controller through
// its seams: each made on first use by the controller, the start-up
// announcement check, and the inspector's bell. Imported once by the entry.
import { AboutModal } from "../dialogs/aboutModal.ts";
import { emptyPluginEngine } from "../dialogs/settings/pluginsTab.ts";
import type { SettingsPluginEngine } from "../dialogs/settings/tabContext.ts";
import { SettingsModal } from "../dialogs/settings/settingsModal.ts";
import { getAppVersion } from "../host/appVersion.ts";
import type { BellFactory } from "../inspector/contextualInspector.ts";
import { MajorUpdateModal } from "../updates/majorUpdateModal.ts";
import { UpdatesBellButton } from "../updates/updatesBell.ts";
import { UpdatesDrawer } from "../updates/updatesDrawer.ts";
import { UpdatesStateManager } from "../updates/updatesState.ts";
import { provideSeams, type AppSeams, type InfoDialogDeps, type PluginEngineLike, type SettingsDialogDeps } from "./seams.ts";

const TAB_OPERATIONS = ["getPlugins", "isActivated", "togglePlugin", "setSafeMode", "getIsSafeMode", "getIsSaferActive", "openPluginsFolder", "loadPlugins"] as const;

// The controller's engine when it serves the plugins tab, else one with no plugins.
export function asSettingsEngine(engine: PluginEngineLike | null): SettingsPluginEngine {
  if (engine && TAB_OPERATIONS.every((name) => typeof (engine as unknown as Record<string, unknown>)[name] === "function")) return engine as unknown as SettingsPluginEngine;
  return emptyPluginEngine();
}

// The page's action route, as the host's events and the menus use it.
export function runPageAction(action: string): void {
  window.dispatchEvent(new CustomEvent("vmr-action", { detail: { action } }));
}

function appended<T extends { element: HTMLElement }>(screen: T): T {
  if (!screen.element.isConnected) document.body.append(screen.element);
  return screen;
}

export function createSettingsModal(deps: SettingsDialogDeps): SettingsModal {
  return appended(
    new SettingsModal({
      pluginEngine: asSettingsEngine(deps.pluginEngine),
      showToast: (text, isError) => deps.showToast(text, isError),
      onLanguageChange: (language) => deps.onLanguageChanged(language),
      onClose: () => deps.onClose(),
      getZoom: () => deps.getZoom(),
      setZoom: (percent) => deps.setZoom(percent),
      getGuides: () => deps.getGuides(),
      setGuide: (guide, on) => deps.setGuide(guide, on),
      onOpenWhatsNew: () => deps.openWhatsNew(),
      // The success text promises that launching closes the program; the quit asks first when the document is dirty.
      onUpdateLaunched: () => runPageAction("quit-app"),
    }),
  );
}

export function createAboutModal(deps: InfoDialogDeps): AboutModal {
  return appended(new AboutModal({ onClose: () => deps.onClose(), onCheckUpdates: () => deps.openSettingsUpdates(), onOpenWhatsNew: () => deps.openWhatsNew() }));
}

export function createUpdatesDrawer(deps: InfoDialogDeps): UpdatesDrawer {
  return appended(new UpdatesDrawer({ onClose: () => deps.onClose(), onCheckUpdates: () => deps.openSettingsUpdates(), onOpenSettings: () => deps.openSettingsUpdates() }));
}

export function createMajorUpdateModal(deps: InfoDialogDeps): MajorUpdateModal {
  return appended(new MajorUpdateModal({ onClose: () => deps.onClose(), onExploreAll: () => deps.openWhatsNew() }));
}

// The running version when its announcement is due: the host's version, or
// the newest entry's when the host tells none.
export async function startupUpdatesPrompt(manager: UpdatesStateManager = UpdatesStateManager.getInstance()): Promise<string | null> {
  const version = (await getAppVersion()) || manager.getLatestEntry()?.version || "";
  return version !== "" && manager.shouldPromptMajorUpdate(version) ? version : null;
}

export const bellFactory: BellFactory = (onClick, size) => new UpdatesBellButton({ onClick, size }).element;

export const SETTINGS_SEAMS: AppSeams = {
  settingsModal: createSettingsModal,
  aboutModal: createAboutModal,
  updatesDrawer: createUpdatesDrawer,
  majorUpdateModal: createMajorUpdateModal,
  startupUpdatesPrompt: () => startupUpdatesPrompt(),
  bellFactory,
};

provideSeams(SETTINGS_SEAMS);
