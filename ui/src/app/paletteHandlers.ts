// The controller's handler for each built-in palette entry.
import { t } from "../i18n/i18n.ts";
import type { PaletteCommandHandlers } from "../ui/paletteCommands.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export function paletteHandlers(app: VelmoraApp): PaletteCommandHandlers {
  const action = (name: string) => () => void app.system.handleSystemAction(name);
  return {
    "cmd-whats-new": action("open-whats-new"),
    "cmd-full-justify": action("apply-justification"),
    "cmd-text-cleanup": action("open-text-cleanup"),
    "cmd-norm-niqqud": action("normalize-hebrew"),
    "cmd-shield-divine": action("shield-divine-names"),
    "cmd-recalc-gematria": action("recalculate-gematria"),
    "cmd-export-pdf": action("export-pdf"),
    "cmd-import-doc": action("import-document"),
    "cmd-change-template": () => app.files.promptChangeDocumentTemplate(),
    "cmd-close-document": () => void app.files.closeDocument(),
    "cmd-quit-app": action("quit-app"),
    "cmd-new-page": () => app.addNewPage(),
    "cmd-toggle-margins": () => {
      app.canvas.toggleMarginsGuide();
      app.showToast(t("toastMarginsToggled"));
    },
    "cmd-toggle-baseline": () => {
      app.canvas.toggleBaselineGuide();
      app.showToast(t("toastBaselineToggled"));
    },
    "cmd-zoom-100": () => app.setZoom(100),
    "cmd-zoom-fit": () => app.canvas.fitToWindow(),
    "cmd-view-canvas": () => app.switchView("canvas"),
    "cmd-view-split": () => app.switchView("split"),
    "cmd-view-story": () => app.switchView("story"),
  };
}
