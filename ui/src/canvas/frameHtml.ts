// One engine frame as page HTML: its lines at the engine's positions, the
// separator rule of a notes frame, or the notice of an empty frame.
import { escapeHtml, escapeQuotedAttribute, pt, safeCssColor } from "../document/escape.ts";
import { canonicalFlowId, FOOTNOTES_FLOW, MAIN_FLOW, NOTE_FRAME_FLOWS } from "../document/flowIds.ts";
import { formatEngineFont, renderLineText, renderStyledLine, renderVisualRunsHtml } from "./lineHtml.ts";
import type { LocatedLine } from "./locateLines.ts";
import { finiteOr, listOf, type EngineFrame, type EngineGlyph, type EngineLine, type EngineVisualRun } from "./typesetAnswer.ts";

const NOTES_FLOWS = new Set(NOTE_FRAME_FLOWS);
const FOOTNOTE_FLOWS = new Set([...NOTES_FLOWS, FOOTNOTES_FLOW]);
const isMainFlow = (flow: string): boolean => canonicalFlowId(flow) === MAIN_FLOW;

/** A frame's flow under its one name: no flow and the main flow's other names are the main flow. */
export const readFlow = (flow: string | undefined): string => (!flow ? MAIN_FLOW : canonicalFlowId(flow));

/** Whether the engine sent this frame for a footnote apparatus. */
export function isFootnoteFrame(frame: EngineFrame): boolean {
  const flow = typeof frame.flow_id === "string" ? frame.flow_id.toLowerCase() : "";
  const id = typeof frame.frame_id === "string" ? frame.frame_id.toLowerCase() : "";
  return FOOTNOTE_FLOWS.has(flow) || id.includes("_footnote_");
}

/** The page's footnote frames, top first, as a frame → rank map. */
export function footnoteRanks(frames: readonly EngineFrame[]): Map<EngineFrame, number> {
  const notes = frames.filter(isFootnoteFrame);
  const y = (frame: EngineFrame) => finiteOr(frame.rect?.y, 0);
  notes.sort((a, b) => y(a) - y(b));
  return new Map(notes.map((frame, rank) => [frame, rank]));
}

export interface FrameKind {
  flowId: string;
  frameId: string;
  baseFlowId: string;
  isExpansion: boolean;
  isNotes: boolean;
  flowClass: string;
}

export function frameKind(frame: EngineFrame, pageIndex: number, rank: number): FrameKind {
  const flowId = readFlow(typeof frame.flow_id === "string" ? frame.flow_id : undefined);
  const frameId = typeof frame.frame_id === "string" && frame.frame_id !== "" ? frame.frame_id : `frame_${pageIndex}_${flowId}`;
  const isExpansion = flowId.endsWith("_expansion");
  const baseFlowId = isExpansion ? readFlow(flowId.slice(0, -"_expansion".length)) : flowId;
  const isNotes = rank >= 0 || NOTES_FLOWS.has(baseFlowId);
  const flowClass = isMainFlow(baseFlowId)
    ? "vmr-frame-gemara"
    : isNotes
      ? "vmr-frame-notes"
      : isExpansion
        ? "vmr-frame-comm vmr-frame-expansion vmr-frame-l-shape"
        : "vmr-frame-comm";
  return { flowId, frameId, baseFlowId, isExpansion, isNotes, flowClass };
}

function separatorRule(rank: number): string {
  const primary = rank <= 0;
  const [tier, width, height] = primary ? ["primary", "33%", "0.75pt"] : ["inter-apparatus", "18%", "0.5pt"];
  return (
    `<div class="vmr-footnote-separator-rule" data-rule-tier="${tier}" ` +
    `style="position: absolute; top: 0; right: 0; width: ${width}; height: ${height}; background: var(--vmr-ink-rule, #222);"></div>`
  );
}

/** The font size of a line: its first glyph's, else from the line height. */
export function lineFontSize(line: EngineLine): number {
  const glyph = listOf<{ height?: number }>(line.glyphs)[0];
  const glyphHeight = glyph ? finiteOr(glyph.height, 0) : 0;
  if (glyphHeight > 0) return glyphHeight;
  return Math.max(7, Math.round(finiteOr(line.height, 0) * 0.76 * 10) / 10);
}

// ` name="value"` of a number the engine sent, escaped; nothing when absent.
function emitData(out: string[], name: string, value: unknown): void {
  if (value !== undefined) out.push(name, escapeHtml(value), '"');
}

interface FontDeclaration {
  text: string;
  bold: boolean;
}

// A book names a handful of fonts over thousands of lines: their declarations are made once.
const fontDeclarations = [new Map<string, FontDeclaration>(), new Map<string, FontDeclaration>()] as const;
function fontDeclaration(name: unknown, mainFlow: boolean): FontDeclaration {
  const key = typeof name === "string" ? name : "";
  const known = fontDeclarations[mainFlow ? 1 : 0];
  let declaration = known.get(key);
  if (declaration === undefined) {
    const font = formatEngineFont(name, mainFlow);
    const bold = font.fontWeight === 700;
    declaration = { text: escapeQuotedAttribute(`font-family: ${font.fontFamily};${bold ? " font-weight: 700;" : ""}`), bold };
    known.set(key, declaration);
  }
  return declaration;
}

const mappers = [(family: string) => formatEngineFont(family, false).fontFamily, (family: string) => formatEngineFont(family, true).fontFamily] as const;

// The lines of a frame mostly share their height and font size: the last
// number written of each is kept with its text.
const recentPt = { box: NaN, boxText: "", size: NaN, sizeText: "" };
function boxPt(value: number): string {
  if (value !== recentPt.box) {
    recentPt.box = value;
    recentPt.boxText = pt(value);
  }
  return recentPt.boxText;
}
function sizePt(value: number): string {
  if (value !== recentPt.size) {
    recentPt.size = value;
    recentPt.sizeText = pt(value);
  }
  return recentPt.sizeText;
}

// What every line shares (absolute across its frame, kerning and marks, no
// wrapping, contained) is in the style sheet's rule for engine lines; the
// style is made of numbers, fixed words, a checked colour and the escaped
// font declaration only, so it is written as it is. The pieces go onto
// `out`, which the page joins once.
// How far a line's glyphs stand from where its box would put them before the
// box follows them.
const SET_APART_PT = 0.5;

// The left edge of a line's glyphs, where it has any.
function glyphsLeft(line: EngineLine): number | undefined {
  const first = listOf<EngineGlyph>(line.glyphs)[0];
  const x = first ? finiteOr(first.x, NaN) : NaN;
  return Number.isFinite(x) ? x : undefined;
}

function emitLine(
  out: string[],
  line: EngineLine,
  mainFlow: boolean,
  located: LocatedLine | undefined,
  inColumn: boolean,
  frameWidth: number,
): void {
  const height = finiteOr(line.height, 0);
  const runs = listOf<EngineVisualRun>(line.visual_runs);
  const box = boxPt(Math.max(1, height));
  out.push('<div class="vmr-line-box vmr-line"');
  emitData(out, ' data-line-index="', line.line_index);
  if (line.paragraph_id !== undefined && line.paragraph_id !== null) emitData(out, ' data-para-id="', line.paragraph_id);
  emitData(out, ' data-baseline-y="', line.baseline_y);
  emitData(out, ' data-line-height="', line.height);
  emitData(out, ' data-line-width="', line.width);
  const font = fontDeclaration(listOf<string>(line.fonts)[0], mainFlow);
  out.push(' style="top: ', pt(Math.max(0, finiteOr(line.baseline_y, 0) - height)), "; height: ", box, "; line-height: ", box, "; ");
  out.push(font.text, " font-size: ", sizePt(lineFontSize(line)), ";");
  if (line.is_drop_cap && !font.bold) out.push(" font-weight: 700;");
  const color = runs.length === 0 ? safeCssColor(located?.source.color) : undefined;
  if (color) out.push(" color: ", color, ";");
  // The engine gives a line's offset from its frame's left edge, whatever its
  // direction (a line stretched for a wider frame, an indented paragraph's
  // line), and a line of a note band's column its column's edge and width:
  // such a line's box stands where the line does, as wide as it is. A line
  // whose glyphs start right of its offset (a short line of a right-to-left
  // quotation) stands where they do, and a line that ends short of its
  // frame's start edge (the start indent of a right-to-left paragraph) gets
  // a box of its own, as the PDF places them. A mark or a protruding comma
  // that hangs left of the offset leaves the box where it is.
  const xOffset = finiteOr(line.x_offset, 0);
  const width = finiteOr(line.width, 0);
  const glyphs = inColumn || line.is_drop_cap || width <= 0 ? undefined : glyphsLeft(line);
  const left = glyphs !== undefined && glyphs - xOffset > SET_APART_PT ? glyphs : xOffset;
  const startGap = glyphs === undefined ? 0 : line.is_rtl ? frameWidth - (left + width) : left;
  if (xOffset !== 0 || inColumn || startGap > SET_APART_PT) {
    out.push(" left: ", pt(left), ";");
    if (width > 0) out.push(" right: auto; width: ", pt(width), ";");
  }
  out.push(line.is_rtl ? ' direction: rtl;">' : ' direction: ltr;">');
  const text = typeof line.text === "string" ? line.text : "";
  let content: string | undefined;
  if (runs.length > 0) content = renderVisualRunsHtml(runs, mainFlow);
  else if (located) content = renderStyledLine(text, located, mappers[mainFlow ? 1 : 0]);
  out.push(content ?? renderLineText(text, Boolean(line.is_drop_cap)), "</div>");
}

const EMPTY_FRAME =
  '<div class="vmr-frame-empty" style="display: flex; align-items: center; justify-content: center; height: 100%; ' +
  'font-size: 10px; font-style: italic; color: var(--vmr-text-muted, #777);">[אין טקסט בעמוד זה]</div>';

/** One frame's HTML, in pieces onto `out`. */
export function emitFrame(
  out: string[],
  frame: EngineFrame,
  pageIndex: number,
  rank: number,
  locatedLines: ReadonlyMap<EngineLine, LocatedLine> | undefined,
): void {
  const kind = frameKind(frame, pageIndex, rank);
  const lines = listOf<EngineLine>(frame.lines);
  const mainFlow = isMainFlow(kind.baseFlowId);
  const rect = frame.rect ?? {};
  const [x, y, w, h] = [rect.x, rect.y, rect.width, rect.height];
  out.push(
    `<div class="vmr-interactive-frame vmr-frame-engine ${kind.flowClass}" data-frame-id="${escapeHtml(kind.frameId)}"`,
    ` data-flow-id="${escapeHtml(kind.flowId)}" data-base-flow-id="${escapeHtml(kind.baseFlowId)}" data-is-expansion="${kind.isExpansion}"`,
  );
  emitData(out, ' data-rect-x="', x);
  emitData(out, ' data-rect-y="', y);
  emitData(out, ' data-rect-w="', w);
  emitData(out, ' data-rect-h="', h);
  out.push(
    ` style="position: absolute; left: ${pt(finiteOr(x, 0))}; top: ${pt(finiteOr(y, 0))}; width: ${pt(finiteOr(w, 0))}; height: ${pt(finiteOr(h, 0))}; overflow: hidden;">`,
    '<div class="vmr-frame-inner" style="position: relative; width: 100%; height: 100%;">',
  );
  if (lines.length > 0) {
    if (kind.isNotes) out.push(separatorRule(rank));
    // A band set in columns places each line at its column's edge (the last
    // column's at 0).
    const inColumns = kind.isNotes && lines.some((line) => finiteOr(line.x_offset, 0) !== 0);
    for (const line of lines) emitLine(out, line, mainFlow, locatedLines?.get(line), inColumns, finiteOr(w, 0));
  } else {
    out.push(EMPTY_FRAME);
  }
  out.push("</div></div>");
}
