// Component test page for the settings, about and what's-new screens: the
// page's services start as the application's entry starts them, and the
// screens are handed to the test as `window.__VMR_PAGE__`.
import { exposePage } from "../support/pageStart.ts";
import { SettingsScreens } from "../../src/app/settingsWiring.ts";
import { emptyPluginEngine } from "../../src/dialogs/settings/pluginsTab.ts";
import { getI18n } from "../../src/i18n/i18n.ts";
import { normalizePluginEntry } from "../../src/plugins/pluginEntry.ts";
import { UpdatesStateManager } from "../../src/updates/updatesState.ts";

exposePage({ SettingsScreens, UpdatesStateManager, emptyPluginEngine, normalizePluginEntry, getI18n });
