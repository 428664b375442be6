// The start-up state: plugins, the settings migration, the start-up file,
// autosave, draft recovery and the paths a second start hands over.
import { runWhenIdle } from "../document/idle.ts";
import { warmInterfaceFaces } from "../fonts/interfaceFaces.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import type { HostBridge } from "../host/bridge.ts";
import { getSeams, type PluginEngineLike } from "./seams.ts";

/** What the start reads of the page and the operations of the lifecycle, the drafts and the dialogs it runs. */
export interface StartupHost {
  readonly bridge: Pick<HostBridge, "getBootstrap" | "has" | "onOpenFile" | "getStartupFile">;
  readonly pluginEngine: PluginEngineLike | null;
  hasOpenDocument: boolean;
  openProjectFile(path: string): Promise<void>;
  /** A path handed over by a second start. */
  openHandedOverFile(path: string): Promise<void>;
  showStartScreen(): void;
  openMajorUpdate(version: string): void;
  initAutosave(): void;
  checkDraftRecoveryOnStartup(): Promise<void>;
}

function bootstrapStartupFile(host: StartupHost): string | null {
  try {
    const file = host.bridge.getBootstrap().startupFile;
    return typeof file === "string" && file !== "" ? file : null;
  } catch (error) {
    console.warn("[VMR] Failed to read startup file from host bootstrap:", error);
    return null;
  }
}

export function initStartupState(host: StartupHost): void {
  runWhenIdle(() => void warmInterfaceFaces());
  runWhenIdle(() => {
    host.pluginEngine?.loadPlugins().catch((error) => console.error("[VMR] Failed to load plugins:", error));
  });
  runWhenIdle(() => {
    void getSettingsStore()
      .syncAndMigrate()
      .then(() => checkStartupUpdatesPrompt(host));
  });
  const startupFile = bootstrapStartupFile(host);
  if (startupFile) {
    void host.openProjectFile(startupFile);
  } else {
    host.hasOpenDocument = false;
    host.showStartScreen();
  }
  host.initAutosave();
  runWhenIdle(() => void host.checkDraftRecoveryOnStartup());
  if (host.bridge.has("onOpenFile")) {
    host.bridge.onOpenFile((path) => {
      if (typeof path === "string" && path !== "") void host.openHandedOverFile(path);
    });
  }
  if (!startupFile && host.bridge.has("getStartupFile")) {
    host.bridge.getStartupFile().then(
      (path) => {
        if (typeof path === "string" && path !== "" && !host.hasOpenDocument) void host.openProjectFile(path);
      },
      (error) => console.warn("[VMR] Failed to read async startup file:", error),
    );
  }
}

async function checkStartupUpdatesPrompt(host: StartupHost): Promise<void> {
  const prompt = getSeams().startupUpdatesPrompt;
  if (!prompt) return;
  try {
    const version = await prompt();
    if (version) host.openMajorUpdate(version);
  } catch (error) {
    console.warn("[UPDATES] Startup check error:", error);
  }
}
