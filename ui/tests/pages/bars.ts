// Component test page for the workbench's bars: the page's services start as
// the application's entry starts them, and the components are handed to the
// test as `window.__VMR_PAGE__`, each to be built with fake callbacks.
import { exposePage } from "../support/pageStart.ts";
import { getHostBridge } from "../../src/host/getHostBridge.ts";
import { getI18n, t } from "../../src/i18n/i18n.ts";
import { ModalController } from "../../src/ui/modalController.ts";
import { ActionHud } from "../../src/ui/actionHud.ts";
import { CommandPalette } from "../../src/ui/commandPalette.ts";
import { buildCommands, PALETTE_COMMAND_IDS } from "../../src/ui/paletteCommands.ts";
import { StatusBar } from "../../src/ui/statusBar.ts";
import { TopSystemBar } from "../../src/ui/topSystemBar.ts";

exposePage({
  getHostBridge,
  getI18n,
  t,
  ModalController,
  ActionHud,
  CommandPalette,
  buildCommands,
  PALETTE_COMMAND_IDS,
  StatusBar,
  TopSystemBar,
});
