// Where the formatting callbacks of the inspector, the action HUD and the
// structure bar go: to the editor's selection or paragraph, to the page
// document and the canvas, and then into the layout loop.
import type { CanvasMargins } from "../canvas/spreadCanvas.ts";
import type { FrameRect } from "../canvas/alignment.ts";
import type { FrameRecord } from "../canvas/frameRecord.ts";
import { canonicalFlowId, MAIN_FLOW } from "../document/flowIds.ts";
import type { DocumentSettings, GrepRuleJson, PageApparatusEntry, ParagraphPatch, StoryParagraph } from "../document/types.ts";
import type { ActionHudCallbacks } from "../ui/actionHud.ts";
import { t, tf } from "../i18n/i18n.ts";
import type { FlowEntry } from "../document/templates/templateFlows.ts";
import { resolveParagraphStyle } from "../document/styleSheet.ts";
import { EDIT_LAYOUT_MS, patchAlignment, type StoryPanel, type StoryPanelHost } from "./storyPanel.ts";
import type { FormattingRoutes } from "./storyHooks.ts";

const DEFAULT_BASELINE_GRID_PT = 13;
const APPARATUS_FLOW_COLOR = "#7C3AED";
const MARGIN_KEYS = ["marginTopMm", "marginBottomMm", "marginInsideMm", "marginOutsideMm"] as const;

// What the routes need beyond the story panel's host.
export interface FormattingHost extends StoryPanelHost {
  readonly panel: StoryPanel;
  canvas: {
    setBaselineGrid(gridPt: number, offsetPt: number): void;
    setMargins(margins: Partial<CanvasMargins>): void;
    applyFrameGeometry(record: Partial<FrameRecord>): void;
    alignSelectedFrames(action: string): { before: FrameRect[]; after: FrameRect[] };
    applyFrameRects(rects: readonly FrameRect[]): void;
  };
  // The settings the inspector starts from when the document has none.
  inspectorSettings(): DocumentSettings;
  setInspectorZero(): void;
  setInspectorTextEdit(): void;
  setTemplateFlows(list: FlowEntry[]): void;
  templateFlows(): FlowEntry[];
  runAction(action: string): void;
}

export interface TypographyChange {
  fontFamily?: string;
  fontSizePt?: number;
  fontWeight?: number;
  lineHeightPt?: number;
  alignment?: string;
  columnSpan?: "SingleColumn" | "SpanAllColumns";
}

/** The paragraph patch of a typography change: the given values only, alignment in the patch's form. */
export function typographyPatch(change: TypographyChange): ParagraphPatch {
  const patch: ParagraphPatch = {};
  if (change.fontFamily !== undefined) patch.fontFamily = change.fontFamily;
  if (change.fontSizePt !== undefined) patch.fontSizePt = change.fontSizePt;
  if (change.fontWeight !== undefined) patch.fontWeight = change.fontWeight >= 600 ? 700 : 400;
  if (change.lineHeightPt !== undefined) patch.lineHeightPt = change.lineHeightPt;
  if (change.alignment !== undefined) patch.alignment = patchAlignment(change.alignment);
  if (change.columnSpan !== undefined) patch.columnSpan = change.columnSpan;
  return patch;
}

// Character format on a selection that is not collapsed, else the paragraph's patch.
function selectionOrParagraph(host: FormattingHost, format: Record<string, unknown>, patch: ParagraphPatch): boolean {
  const selection = host.editor.getStorySelection();
  if (!selection) return false;
  if (!selection.isCollapsed) host.editor.formatSelection(format);
  else host.editor.setParagraphPatch(selection.paraId, patch);
  return true;
}

function afterFormatting(host: FormattingHost): void {
  host.panel.updateFormattingToolbarState();
  host.syncAndScheduleRepaginate();
}

function dirtyLayout(host: FormattingHost): void {
  host.markDirty();
  host.scheduleLayout(EDIT_LAYOUT_MS);
}

export function actionHudRoutes(host: FormattingHost): ActionHudCallbacks {
  const paragraphPatch = (patch: ParagraphPatch): void => {
    const selection = host.editor.getStorySelection();
    if (!selection) return;
    host.editor.setParagraphPatch(selection.paraId, patch);
    afterFormatting(host);
  };
  return {
    onFontChange(family) {
      if (selectionOrParagraph(host, { fontFamily: family }, { fontFamily: family })) afterFormatting(host);
    },
    onSizeChange(sizePt) {
      if (selectionOrParagraph(host, { fontSizePt: sizePt }, { fontSizePt: sizePt })) afterFormatting(host);
    },
    onWeightChange(_bold, weight) {
      if (selectionOrParagraph(host, { fontWeight: weight }, { fontWeight: weight })) afterFormatting(host);
    },
    onAlignChange(align) {
      paragraphPatch({ alignment: patchAlignment(align) });
    },
    onStyleChange(style) {
      const selection = host.editor.getStorySelection();
      if (selection) {
        host.editor.setParagraphStyle(selection.paraId, style);
        afterFormatting(host);
      }
      host.toast(tf("toastQuickStyle", { name: resolveParagraphStyle(host.getDocument(), style, host.getActiveFlowId() ?? MAIN_FLOW).name }));
    },
    onDismiss() {
      host.setInspectorZero();
    },
  };
}

/** A style chosen in the structure bar: the selected paragraph, or the flow's first, takes it. */
export function applyStructureStyle(host: FormattingHost, styleId: string): void {
  const flowId = host.getActiveFlowId() ?? MAIN_FLOW;
  const paraId = host.editor.getStorySelection()?.paraId ?? host.getDocument().flows[flowId]?.[0]?.id ?? host.editor.getStory()[0]?.id;
  if (paraId !== undefined) {
    host.editor.setParagraphStyle(paraId, styleId);
    const stored = host.getDocument().flows[flowId]?.find((p) => p.id === paraId);
    if (stored) stored.styleId = styleId;
    afterFormatting(host);
  }
  host.setInspectorTextEdit();
  host.toast(tf("toastStyleApplied", { name: resolveParagraphStyle(host.getDocument(), styleId, flowId).name }));
}

// The inspector's callbacks, in the inspector's own names.
export interface InspectorRoutes {
  onDocumentChange(partial: Partial<DocumentSettings>): void;
  onFrameChange(partial: Partial<FrameRecord> & { id: string }): void;
  onTypographyChange(partial: TypographyChange, frame?: { flowId: string; before: TypographyChange }): void;
  onSyncStyleToken(): void;
  onNormalizeNiqqud(): void;
  onOpenTextCleanup(): void;
  onAlignFrames(action: string): void;
  onGrepRulesChange(rules: GrepRuleJson[]): void;
  onFootnoteApparatusesChange(entries: PageApparatusEntry[]): void;
  onOpenSettings(): void;
  onOpenWhatsNew(): void;
}

export function inspectorRoutes(host: FormattingHost): InspectorRoutes {
  return {
    onDocumentChange(partial) {
      const doc = host.getDocument();
      const settings = { ...(doc.settings ?? host.inspectorSettings()), ...partial } as DocumentSettings;
      doc.settings = settings;
      if (partial.baselineGridPt !== undefined || partial.baselineOffsetPt !== undefined) {
        host.canvas.setBaselineGrid(partial.baselineGridPt ?? settings.baselineGridPt ?? DEFAULT_BASELINE_GRID_PT, partial.baselineOffsetPt ?? settings.baselineOffsetPt ?? 0);
      }
      if (MARGIN_KEYS.some((k) => partial[k] !== undefined)) {
        host.canvas.setMargins({ marginTopMm: settings.marginTopMm, marginBottomMm: settings.marginBottomMm, marginInsideMm: settings.marginInsideMm, marginOutsideMm: settings.marginOutsideMm });
      }
      dirtyLayout(host);
    },
    onFrameChange(partial) {
      host.canvas.applyFrameGeometry(partial);
      host.markDirty();
      if (partial.flowId !== undefined || partial.widthMm !== undefined || partial.heightMm !== undefined) host.scheduleLayout(EDIT_LAYOUT_MS);
    },
    onTypographyChange(partial, frame) {
      const patch = typographyPatch(partial);
      if (frame !== undefined) {
        // A frame's typography is its flow's: it reaches every paragraph that had no value of its own.
        if (Object.keys(patch).length > 0) patchFrameFlow(host, canonicalFlowId(frame.flowId), patch, typographyPatch(frame.before));
        afterFormatting(host);
        return;
      }
      const selection = host.editor.getStorySelection();
      if (selection && !selection.isCollapsed) {
        const format: Record<string, unknown> = {};
        if (partial.fontFamily !== undefined) format["fontFamily"] = partial.fontFamily;
        if (partial.fontSizePt !== undefined) format["fontSizePt"] = partial.fontSizePt;
        if (patch.fontWeight !== undefined) format["fontWeight"] = patch.fontWeight;
        if (Object.keys(format).length > 0) host.editor.formatSelection(format);
      }
      if (Object.keys(patch).length > 0) {
        if (selection) host.editor.setParagraphPatch(selection.paraId, patch);
        else patchWholeFlow(host, patch);
      }
      afterFormatting(host);
    },
    onSyncStyleToken() {
      const selection = host.editor.getStorySelection();
      if (selection) {
        host.editor.setParagraphPatch(selection.paraId, {});
        host.panel.syncStoryToDocument();
      }
      host.toast(t("toastGlobalStyleSynced"));
    },
    onNormalizeNiqqud: () => host.runAction("normalize-hebrew"),
    onOpenTextCleanup: () => host.openTextCleanupWizard(),
    onOpenSettings: () => host.runAction("open-settings"),
    onOpenWhatsNew: () => host.runAction("open-updates-drawer"),
    onAlignFrames(action) {
      const { before, after } = host.canvas.alignSelectedFrames(action);
      const moved = after.some((r, i) => {
        const b = before[i];
        return !b || b.x !== r.x || b.y !== r.y || b.w !== r.w || b.h !== r.h;
      });
      if (moved) {
        // One history step whose undo and redo put the rectangles back.
        host.editor.executeTransaction(
          `Align frames (${action})`,
          () => undefined,
          () => host.canvas.applyFrameRects(before),
          () => host.canvas.applyFrameRects(after),
        );
        host.markDirty();
      }
      host.toast(tf("toastAlignApplied", { type: action }));
    },
    onGrepRulesChange(rules) {
      host.getDocument().grepRules = rules;
      dirtyLayout(host);
    },
    onFootnoteApparatusesChange(entries) {
      const doc = host.getDocument();
      doc.footnoteApparatuses = entries;
      const flows = host.templateFlows();
      for (const entry of entries) {
        doc.flows[entry.id] ??= [];
        if (flows.some((f) => f.id === entry.id)) continue;
        flows.push({ id: entry.id, name: entry.name, color: APPARATUS_FLOW_COLOR, role: `מדור הערות (${entry.columns} טורים)`, wordCount: 0, isActive: false, placement: "bottom" } as FlowEntry);
      }
      host.setTemplateFlows(flows);
      dirtyLayout(host);
    },
  };
}

// A paragraph takes the frame's new value where it had none of its own, or had the frame's old one.
function patchFrameFlow(host: FormattingHost, flowId: string, patch: ParagraphPatch, before: ParagraphPatch): void {
  const keys = Object.keys(patch) as Array<keyof ParagraphPatch>;
  const followsFrame = (p: StoryParagraph, key: keyof ParagraphPatch) => p.patch?.[key] === undefined || p.patch[key] === before[key];
  const taken = (p: StoryParagraph): ParagraphPatch | null => {
    const change: Record<string, unknown> = {};
    for (const key of keys) if (followsFrame(p, key)) change[key] = patch[key];
    return Object.keys(change).length > 0 ? (change as ParagraphPatch) : null;
  };
  if (flowId === (host.getActiveFlowId() ?? MAIN_FLOW)) {
    for (const p of host.editor.getStory(true)) {
      const change = taken(p);
      if (change) host.editor.setParagraphPatch(p.id, change);
    }
  }
  const flows = host.getDocument().flows;
  const stored = flows[flowId];
  if (stored)
    flows[flowId] = stored.map((p) => {
      const change = taken(p);
      return change ? { ...p, patch: { ...(p.patch ?? {}), ...change } } : p;
    });
}

// Without a selection the patch goes to every paragraph of the active flow, in the editor and the document.
function patchWholeFlow(host: FormattingHost, patch: ParagraphPatch): void {
  const flowId = host.getActiveFlowId() ?? MAIN_FLOW;
  const story = host.editor.getStory(true);
  for (const p of story) host.editor.setParagraphPatch(p.id, patch);
  const flows = host.getDocument().flows;
  const stored: StoryParagraph[] | undefined = flows[flowId];
  if (stored) flows[flowId] = stored.map((p) => ({ ...p, patch: { ...(p.patch ?? {}), ...patch } }));
}

/** The page's routes: the inspector's formatting callbacks, the HUD's, the structure bar's style and the flows. */
export function createFormattingRoutes(host: FormattingHost): FormattingRoutes {
  const inspector = inspectorRoutes(host);
  const { onDismiss: _dismiss, ...hud } = actionHudRoutes(host);
  return {
    inspector: {
      onDocumentChange: inspector.onDocumentChange,
      onFrameChange: inspector.onFrameChange,
      onTypographyChange: inspector.onTypographyChange,
      onSyncStyleToken: inspector.onSyncStyleToken,
      onAlignFrames: inspector.onAlignFrames,
      onGrepRulesChange: inspector.onGrepRulesChange,
      onFootnoteApparatusesChange: inspector.onFootnoteApparatusesChange,
    },
    hud,
    applyStyle: (styleId) => applyStructureStyle(host, styleId),
    selectFrame: (flowId, paragraphId) => host.panel.handleCanvasFrameSelect(flowId, paragraphId),
    switchActiveFlow: (flowId) => host.panel.switchActiveFlow(flowId),
    addCustomFlow: (definition) => void host.panel.handleAddCustomFlow(definition),
  };
}
