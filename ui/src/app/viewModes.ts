// The three views, the interface language, the zoom and the flows' display names.
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import type { StructureBar } from "../canvas/structureBar.ts";
import { clampZoom } from "../canvas/zoom.ts";
import { flowDisplayName as builtinFlowName } from "../document/flowNames.ts";
import { canonicalFlowId, MAIN_FLOW } from "../document/flowIds.ts";
import type { DocumentState } from "../document/types.ts";
import { getI18n } from "../i18n/i18n.ts";
import type { StatusBar } from "../ui/statusBar.ts";
import type { TopSystemBar, ViewMode } from "../ui/topSystemBar.ts";
import type { StoryPanel } from "./storyHooks.ts";

/** What the views need of the page. */
export interface ViewsHost {
  currentViewMode: ViewMode;
  /** Whether the structure bar's panel was open when the split view closed it; null outside the split view. */
  panelOpenBeforeSplit: boolean | null;
  readonly root: HTMLElement;
  readonly workbench: HTMLElement;
  readonly documentState: DocumentState;
  readonly activeFlowId: string | null;
  readonly activePageIndex: number;
  readonly canvas: Pick<SpreadCanvas, "element" | "fitToWidth" | "stopFittingWidth" | "fitToWindow" | "centerActivePage" | "setZoom">;
  readonly story: { readonly panel: Pick<StoryPanel, "element" | "divider" | "refreshToolbar" | "applyLanguage"> };
  readonly structureBar: Pick<StructureBar, "isPanelOpen" | "setPanelOpen" | "getFlows">;
  readonly topBar: Pick<TopSystemBar, "setViewMode">;
  readonly statusBar: Pick<StatusBar, "updateStats">;
  /** The palette's built-in entries again, in the language now chosen. */
  relabelPalette(): void;
  refreshMiniatures(): void;
  updatePageStats(index: number): void;
}

/** The page's views over the components its host lends it. */
export class Views {
  constructor(private readonly host: ViewsHost) {}

  setViewMode(mode: ViewMode): void {
    const host = this.host;
    const wasSplit = host.currentViewMode === "split";
    host.currentViewMode = mode;
    const split = mode === "split";
    host.workbench.classList.toggle("vmr-split", split);
    host.canvas.element.style.display = mode === "story" ? "none" : "flex";
    const panel = host.story.panel;
    parkStoryPanel(panel.element, mode === "canvas");
    panel.element.style.flex = split ? "1 1 0" : "1";
    panel.divider.style.display = split ? "flex" : "none";
    if (split && !wasSplit) {
      host.panelOpenBeforeSplit = host.structureBar.isPanelOpen();
      host.structureBar.setPanelOpen(false);
    } else if (!split && wasSplit && host.panelOpenBeforeSplit !== null) {
      host.structureBar.setPanelOpen(host.panelOpenBeforeSplit);
      host.panelOpenBeforeSplit = null;
    }
    if (mode !== "canvas") panel.refreshToolbar();
    if (mode !== "story") {
      requestAnimationFrame(() => {
        // Beside the story the page fills its panel's width; alone, the window.
        if (split) host.canvas.fitToWidth();
        else {
          host.canvas.stopFittingWidth();
          host.canvas.fitToWindow();
        }
        host.canvas.centerActivePage(false);
      });
    }
  }

  getViewMode(): ViewMode {
    return this.host.currentViewMode;
  }

  /** A change of view from anywhere but the top bar, which is told too. */
  switchView(mode: ViewMode): void {
    this.setViewMode(mode);
    this.host.topBar.setViewMode(mode);
  }

  setZoom(percent: number): void {
    const zoom = clampZoom(percent);
    this.host.canvas.setZoom(zoom);
    this.host.statusBar.updateStats({ zoom });
  }

  flowDisplayName(flowId: string): string {
    const id = canonicalFlowId(flowId);
    const listed = this.host.structureBar.getFlows().find((flow) => flow.id === id || flow.id === flowId);
    return builtinFlowName(id, listed?.name ?? id, this.host.documentState.templateType);
  }

  applyLanguage(): void {
    const host = this.host;
    const dir = getI18n().getDirection();
    host.root.dir = dir;
    host.workbench.dir = dir;
    host.story.panel.applyLanguage();
    host.story.panel.refreshToolbar();
    host.relabelPalette();
    host.refreshMiniatures();
    host.updatePageStats(host.activePageIndex);
    host.statusBar.updateStats({ activeFlow: this.flowDisplayName(host.activeFlowId ?? MAIN_FLOW) });
  }
}

/**
 * The story panel out of view is parked once it has been drawn: it stays in
 * the layout with its rendering state kept, so a view with it comes back at
 * once even on a story of hundreds of thousands of paragraphs, which
 * display:none would restyle whole each time. A panel not drawn yet stays
 * out of the layout, as parking it would draw it once, hidden.
 */
export function parkStoryPanel(panel: HTMLElement, parked: boolean): void {
  if (!parked) {
    panel.style.display = "flex";
    panel.classList.remove("vmr-parked");
    return;
  }
  // Its contents skipped, they are neither drawn nor focusable nor read out;
  // keys typed next must not reach an editor out of view.
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && panel.contains(focused)) focused.blur();
  if (panel.style.display !== "none") panel.classList.add("vmr-parked");
}

/** Before a new story is loaded into a parked panel: out of the layout, so nothing draws it until it is shown. */
export function unrenderParkedStoryPanel(panel: HTMLElement): void {
  if (!panel.classList.contains("vmr-parked")) return;
  panel.style.display = "none";
  panel.classList.remove("vmr-parked");
}
