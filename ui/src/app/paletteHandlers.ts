// The palette's built-in entries and the handler of each.
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import { t } from "../i18n/i18n.ts";
import { buildCommands, type PaletteCommandHandlers } from "../ui/paletteCommands.ts";
import type { PaletteItem } from "../ui/paletteSearch.ts";
import type { ViewMode } from "../ui/topSystemBar.ts";
import { showToast } from "./toasts.ts";

/** What the palette's entries do on the page. */
export interface PaletteHost {
  readonly canvas: Pick<SpreadCanvas, "toggleMarginsGuide" | "toggleBaselineGuide" | "fitToWindow">;
  runAction(action: string): void;
  promptChangeDocumentTemplate(): void;
  closeDocument(): void;
  addNewPage(): Promise<void>;
  setZoom(percent: number): void;
  switchView(mode: ViewMode): void;
}

export interface Palette {
  /** The built-in entries, labelled in the language now chosen. */
  items(): PaletteItem[];
}

export function paletteHandlers(host: PaletteHost): PaletteCommandHandlers {
  const action = (name: string) => () => host.runAction(name);
  return {
    "cmd-whats-new": action("open-whats-new"),
    "cmd-full-justify": action("apply-justification"),
    "cmd-text-cleanup": action("open-text-cleanup"),
    "cmd-norm-niqqud": action("normalize-hebrew"),
    "cmd-shield-divine": action("shield-divine-names"),
    "cmd-recalc-gematria": action("recalculate-gematria"),
    "cmd-export-pdf": action("export-pdf"),
    "cmd-import-doc": action("import-document"),
    "cmd-change-template": () => host.promptChangeDocumentTemplate(),
    "cmd-close-document": () => host.closeDocument(),
    "cmd-quit-app": action("quit-app"),
    "cmd-new-page": () => host.addNewPage(),
    "cmd-toggle-margins": () => {
      host.canvas.toggleMarginsGuide();
      showToast(t("toastMarginsToggled"));
    },
    "cmd-toggle-baseline": () => {
      host.canvas.toggleBaselineGuide();
      showToast(t("toastBaselineToggled"));
    },
    "cmd-zoom-100": () => host.setZoom(100),
    "cmd-zoom-fit": () => host.canvas.fitToWindow(),
    "cmd-view-canvas": () => host.switchView("canvas"),
    "cmd-view-split": () => host.switchView("split"),
    "cmd-view-story": () => host.switchView("story"),
  };
}

export function createPalette(host: PaletteHost): Palette {
  return { items: () => buildCommands(paletteHandlers(host), t) };
}
