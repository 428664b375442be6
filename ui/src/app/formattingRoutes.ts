// The formatting callbacks of the inspector, the HUD and the structure bar,
// routed to the editor and the page document.
import type { FormattingRoutes } from "./storyHooks.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export function createFormattingRoutes(app: VelmoraApp): FormattingRoutes {
  const relayout = () => app.syncAndScheduleRepaginate();
  return {
    inspector: {
      onDocumentChange: relayout,
      onFrameChange: relayout,
      onTypographyChange: relayout,
      onSyncStyleToken: relayout,
      onAlignFrames: () => {},
      onGrepRulesChange: relayout,
      onFootnoteApparatusesChange: relayout,
    },
    hud: {
      onFontChange: relayout,
      onSizeChange: relayout,
      onWeightChange: relayout,
      onAlignChange: relayout,
      onStyleChange: relayout,
    },
    applyStyle: relayout,
    selectFrame: (flowId) => app.switchActiveFlow(flowId),
    switchActiveFlow: (flowId) => app.switchActiveFlow(flowId),
    addCustomFlow: () => {},
  };
}
