// The page script's entry. The settings store, the language and the theme are
// created in that order while the script loads, so the root element carries
// the user's language and theme before anything is built into `#app`; the
// controller starts once the document is ready.
import "./scriptStart.ts";
import { getSettingsStore } from "../host/settingsStore.ts";
import { getI18n } from "../i18n/i18n.ts";
import { getThemeManager } from "../ui/themeManager.ts";
import "./pluginWiring.ts";
import "./settingsWiring.ts";
import { startPage } from "./startPage.ts";

getSettingsStore();
getI18n();
getThemeManager();

if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", () => startPage(), { once: true });
else startPage();
