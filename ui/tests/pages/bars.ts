// Component test page for the workbench's bars: the page's services start as
// the application's entry starts them, and the components are handed to the
// test as `window.__VMR_PAGE__`, each to be built with fake callbacks.
import "../../src/app/scriptStart.ts";
import { getHostBridge } from "../../src/host/getHostBridge.ts";
import { getSettingsStore } from "../../src/host/settingsStore.ts";
import { getI18n } from "../../src/i18n/i18n.ts";
import { getThemeManager } from "../../src/ui/themeManager.ts";

getSettingsStore();
getI18n();
getThemeManager();

(window as unknown as Record<string, unknown>)["__VMR_PAGE__"] = { getHostBridge, getI18n };
