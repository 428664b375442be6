// The three views, the interface language and the flows' display names.
import { flowDisplayName as builtinFlowName } from "../document/flowNames.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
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
  panel.element.style.display = mode === "canvas" ? "none" : "flex";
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

/** A change of view from anywhere but the top bar, which is told too. */
export function switchView(app: VelmoraApp, mode: ViewMode): void {
  app.setViewMode(mode);
  app.topBar.setViewMode(mode);
}

export function flowDisplayName(app: VelmoraApp, flowId: string): string {
  const id = flowId === "main" || flowId === "primary" ? MAIN_FLOW : flowId;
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
