// The start of a component test page, imported first: the page's script start
// runs as the application's entry runs it, and `exposePage` starts the page's
// services and hands the page's parts to the test as `window.__VMR_PAGE__`.
import "../../src/app/scriptStart.ts";
import { getSettingsStore } from "../../src/host/settingsStore.ts";
import { getI18n } from "../../src/i18n/i18n.ts";
import { getThemeManager } from "../../src/ui/themeManager.ts";

export function exposePage(parts: Record<string, unknown>): void {
  getSettingsStore();
  getI18n();
  getThemeManager();
  (window as unknown as Record<string, unknown>)["__VMR_PAGE__"] = parts;
}
