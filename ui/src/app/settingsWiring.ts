// The settings, about and what's-new screens as the controller reaches them:
// each made on first use and appended to the workbench, opened by the menu and
// palette actions, and the major-release check at idle time after start.
import { AboutModal } from "../dialogs/aboutModal.ts";
import { SettingsModal, type SettingsModalOptions } from "../dialogs/settings/settingsModal.ts";
import { emptyPluginEngine, type SettingsPluginEngine } from "../dialogs/settings/pluginsTab.ts";
import { getAppVersion } from "../host/appVersion.ts";
import { MajorUpdateModal } from "../updates/majorUpdateModal.ts";
import { UpdatesBellButton, type UpdatesBellOptions } from "../updates/updatesBell.ts";
import { UpdatesDrawer } from "../updates/updatesDrawer.ts";
import { UpdatesStateManager } from "../updates/updatesState.ts";

export interface SettingsWiringHost {
  // Where the screens are appended; the page body when absent.
  container?: HTMLElement;
  showToast: (text: string) => void;
  pluginEngine?: SettingsPluginEngine;
  // Runs one of the controller's actions, such as "quit-app" after an installer launched.
  runAction: (action: string) => void;
  // Called when a screen closed: the controller shows the start screen when no document is open.
  onScreenClosed?: () => void;
  onLanguageChange?: (language: string) => void;
  view?: Pick<SettingsModalOptions, "getZoom" | "setZoom" | "getGuides" | "setGuide">;
  manager?: UpdatesStateManager;
}

export const SETTINGS_ACTIONS = ["open-settings", "open-about", "open-whats-new"] as const;

export class SettingsScreens {
  private settings: SettingsModal | null = null;
  private about: AboutModal | null = null;
  private drawer: UpdatesDrawer | null = null;
  private major: MajorUpdateModal | null = null;

  constructor(private readonly host: SettingsWiringHost) {}

  private get manager(): UpdatesStateManager {
    return this.host.manager ?? UpdatesStateManager.getInstance();
  }

  private place<T extends { element: HTMLElement }>(screen: T): T {
    (this.host.container ?? document.body).append(screen.element);
    return screen;
  }

  private closed = (): void => this.host.onScreenClosed?.();

  get settingsModal(): SettingsModal {
    this.settings ??= this.place(
      new SettingsModal({
        ...this.host.view,
        pluginEngine: this.host.pluginEngine ?? emptyPluginEngine(),
        showToast: this.host.showToast,
        onClose: this.closed,
        onLanguageChange: this.host.onLanguageChange,
        onOpenWhatsNew: () => this.openWhatsNew(),
        onUpdateLaunched: () => this.host.runAction("quit-app"),
      }),
    );
    return this.settings;
  }

  get aboutModal(): AboutModal {
    this.about ??= this.place(new AboutModal({ onClose: this.closed, onCheckUpdates: () => this.openSettings("updates"), onOpenWhatsNew: () => this.openWhatsNew() }));
    return this.about;
  }

  get updatesDrawer(): UpdatesDrawer {
    this.drawer ??= this.place(new UpdatesDrawer({ onClose: this.closed, onCheckUpdates: () => this.openSettings("updates"), onOpenSettings: () => this.openSettings("updates") }, this.manager));
    return this.drawer;
  }

  get majorUpdateModal(): MajorUpdateModal {
    this.major ??= this.place(new MajorUpdateModal({ onClose: this.closed, onExploreAll: () => this.openWhatsNew() }, this.manager));
    return this.major;
  }

  openSettings(tab?: string): void {
    this.settingsModal.show(tab);
  }

  openAbout(): void {
    this.aboutModal.show();
  }

  openWhatsNew(version?: string): void {
    this.updatesDrawer.show(version);
  }

  // The menu and palette actions these screens answer; false for any other.
  runAction(action: string): boolean {
    if (action === "open-settings") this.openSettings();
    else if (action === "open-about") this.openAbout();
    else if (action === "open-whats-new") this.openWhatsNew();
    else return false;
    return true;
  }

  // The inspector's bell: its click opens the drawer without a version, which marks everything seen.
  createBell(options: Omit<UpdatesBellOptions, "onClick"> = {}): UpdatesBellButton {
    return new UpdatesBellButton({ ...options, onClick: () => this.openWhatsNew() }, this.manager);
  }

  // At idle time after start: the running version's announcement, once.
  async checkStartupUpdatesPrompt(): Promise<void> {
    try {
      const version = (await getAppVersion()) || this.manager.getLatestEntry()?.version || "";
      if (version && this.manager.shouldPromptMajorUpdate(version)) this.majorUpdateModal.show(version);
    } catch (error) {
      console.error("[UPDATES] Startup check error:", error);
    }
  }
}
