// The start-up state: plugins, the settings migration, the start-up file,
// autosave, draft recovery and the paths a second start hands over.
import { runWhenIdle } from "../document/idle.ts";
import { warmInterfaceFaces } from "../fonts/interfaceFaces.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import { getSeams } from "./seams.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

function bootstrapStartupFile(app: VelmoraApp): string | null {
  try {
    const file = app.bridge.getBootstrap().startupFile;
    return typeof file === "string" && file !== "" ? file : null;
  } catch (error) {
    console.warn("[VMR] Failed to read startup file from host bootstrap:", error);
    return null;
  }
}

export function initStartupState(app: VelmoraApp): void {
  runWhenIdle(() => void warmInterfaceFaces());
  runWhenIdle(() => {
    app.pluginEngine?.loadPlugins().catch((error) => console.error("[VMR] Failed to load plugins:", error));
  });
  runWhenIdle(() => {
    void getSettingsStore()
      .syncAndMigrate()
      .then(() => checkStartupUpdatesPrompt(app));
  });
  const startupFile = bootstrapStartupFile(app);
  if (startupFile) {
    void app.openProjectFile(startupFile);
  } else {
    app.hasOpenDocument = false;
    app.showStartScreen();
  }
  app.initAutosave();
  runWhenIdle(() => void app.checkDraftRecoveryOnStartup());
  if (app.bridge.has("onOpenFile")) {
    app.bridge.onOpenFile((path) => {
      if (typeof path === "string" && path !== "") void app.openHandedOverFile(path);
    });
  }
  if (!startupFile && app.bridge.has("getStartupFile")) {
    app.bridge.getStartupFile().then(
      (path) => {
        if (typeof path === "string" && path !== "" && !app.hasOpenDocument) void app.openProjectFile(path);
      },
      (error) => console.warn("[VMR] Failed to read async startup file:", error),
    );
  }
}

async function checkStartupUpdatesPrompt(app: VelmoraApp): Promise<void> {
  const prompt = getSeams().startupUpdatesPrompt;
  if (!prompt) return;
  try {
    const version = await prompt();
    if (version) app.openMajorUpdate(version);
  } catch (error) {
    console.warn("[UPDATES] Startup check error:", error);
  }
}
