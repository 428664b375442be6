// The three views, the interface language and the flows' display names.
import { flowDisplayName as builtinFlowName } from "../document/flowNames.ts";
import { canonicalFlowId, MAIN_FLOW } from "../document/flowIds.ts";
import { getI18n } from "../i18n/i18n.ts";
import type { ViewMode } from "../ui/topSystemBar.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export function setViewMode(app: VelmoraApp, mode: ViewMode): void {
  const wasSplit = app.currentViewMode === "split";
  app.currentViewMode = mode;
  const split = mode === "split";
  app.workbench.classList.toggle("vmr-split", split);
  app.canvas.element.style.display = mode === "story" ? "none" : "flex";
  const panel = app.story.panel;
  parkStoryPanel(panel.element, mode === "canvas");
  panel.element.style.flex = split ? "1 1 0" : "1";
  panel.divider.style.display = split ? "flex" : "none";
  if (split && !wasSplit) {
    app.panelOpenBeforeSplit = app.structureBar.isPanelOpen();
    app.structureBar.setPanelOpen(false);
  } else if (!split && wasSplit && app.panelOpenBeforeSplit !== null) {
    app.structureBar.setPanelOpen(app.panelOpenBeforeSplit);
    app.panelOpenBeforeSplit = null;
  }
  if (mode !== "canvas") panel.refreshToolbar();
  if (mode !== "story") {
    requestAnimationFrame(() => {
      // Beside the story the page fills its panel's width; alone, the window.
      if (split) app.canvas.fitToWidth();
      else {
        app.canvas.stopFittingWidth();
        app.canvas.fitToWindow();
      }
      app.canvas.centerActivePage(false);
    });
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

/** A change of view from anywhere but the top bar, which is told too. */
export function switchView(app: VelmoraApp, mode: ViewMode): void {
  app.setViewMode(mode);
  app.topBar.setViewMode(mode);
}

export function flowDisplayName(app: VelmoraApp, flowId: string): string {
  const id = canonicalFlowId(flowId);
  const listed = app.structureBar.getFlows().find((flow) => flow.id === id || flow.id === flowId);
  return builtinFlowName(id, listed?.name ?? id, app.documentState.templateType);
}

export function applyLanguage(app: VelmoraApp): void {
  const dir = getI18n().getDirection();
  app.root.dir = dir;
  app.workbench.dir = dir;
  app.story.panel.applyLanguage();
  app.story.panel.refreshToolbar();
  for (const item of app.paletteItems()) app.commandPalette.registerItem(item);
  app.refreshMiniatures();
  app.updatePageStats(app.activePageIndex);
  app.statusBar.updateStats({ activeFlow: flowDisplayName(app, app.activeFlowId ?? MAIN_FLOW) });
}
