// Component test page for the dialogs and the start screen: the page's
// services start as the application's entry starts them, and the dialogs are
// handed to the test as `window.__VMR_PAGE__`, each to be built with fake
// callbacks.
import { exposePage } from "../support/pageStart.ts";
import { getHostBridge } from "../../src/host/getHostBridge.ts";
import { getI18n, t } from "../../src/i18n/i18n.ts";
import { confirmDialog } from "../../src/dialogs/confirmDialog.ts";
import { CustomFlowModal } from "../../src/dialogs/customFlowModal.ts";
import { ExportDialog } from "../../src/dialogs/exportDialog.ts";
import { ImportTemplateModal } from "../../src/dialogs/importTemplateModal.ts";
import { MissingFontsModal } from "../../src/dialogs/missingFontsModal.ts";
import { addRecentProject, getRecentProjects } from "../../src/dialogs/recentProjects.ts";
import { TextStatsModal } from "../../src/dialogs/textStatsModal.ts";
import { UserGuideModal } from "../../src/dialogs/userGuideModal.ts";
import { WelcomeModal } from "../../src/dialogs/welcomeModal.ts";
import { cssString, getPageFonts } from "../../src/fonts/pageFonts.ts";

exposePage({
  getHostBridge,
  getI18n,
  t,
  confirmDialog,
  CustomFlowModal,
  ExportDialog,
  ImportTemplateModal,
  MissingFontsModal,
  TextStatsModal,
  UserGuideModal,
  WelcomeModal,
  addRecentProject,
  getRecentProjects,
  getPageFonts,
  cssString,
});
