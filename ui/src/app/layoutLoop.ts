// The layout loop: every change of the page document asks the host for a new
// layout after a short pause, with one request number and one abort handle;
// answers that a newer request overtook are dropped, and when the engine
// gives no pages the estimated pagination stands in. The pages of the last
// answer applied are held: the host sends null for those that did not
// change, and their descriptors are kept.
import { buildLineRunLookup } from "../canvas/lineRunLookup.ts";
import { PageDescriptorCache } from "../canvas/pageDescriptorCache.ts";
import { enginePageList } from "../canvas/pageHtml.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { readTypesetResponse, withHeldPages, type EnginePage } from "../canvas/typesetAnswer.ts";
import { requestTypeset } from "../canvas/typesetRequest.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
import { pageNumberingOf } from "../document/pageNumbering.ts";
import { FlowPaginator } from "../document/templates/flowPaginator.ts";
import { COMMENTARY_STYLE_ID } from "../document/templates/templateStyles.ts";
import { documentStateToDocumentRoot } from "../document/toRoot.ts";
import { isObject, type DocumentState, type StoryParagraph } from "../document/types.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import type { PreflightReportJson } from "../inspector/checkCard.ts";
import type { PreflightStatus } from "../ui/statusBar.ts";
import { convertDocument, refreshRecentFacts } from "./lifecycle.ts";
import { updatePageStats, refreshMiniatures, pageNumber } from "./statistics.ts";
import { t, tf } from "../i18n/i18n.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export const TYPING_DELAY_MS = 150;
export const FORMATTING_DELAY_MS = 100;
export const WORD_COUNT_DELAY_MS = 250;
export const LAYOUT_DRAWN_MARK = "vmr-layout-drawn";

export class LayoutLoopState {
  repaginateTimer: ReturnType<typeof setTimeout> | null = null;
  wordCountTimer: ReturnType<typeof setTimeout> | null = null;
  latestTypesetRequestId = 0;
  activeTypesetAbortController: AbortController | null = null;
  latestPreflightReport: unknown = null;
  /** Typeset requests sent in the page's life, aborted or not. */
  typesetRequestsSent = 0;
  /** The engine's pages of the last answer applied, and its revision (null: none). */
  heldPages: EnginePage[] = [];
  heldRevision: number | null = null;
  readonly descriptors = new PageDescriptorCache();
}

interface EngineLayout {
  pages: EnginePage[];
  preflight: unknown;
  revision: number | null;
}

const LEFT_OUT = Symbol("a page left out that is not held");

// A successful answer's pages, its null pages taken from those held.
function readLayout(answer: unknown, held: readonly EnginePage[]): EngineLayout | typeof LEFT_OUT | undefined {
  if (!isObject(answer) || answer["success"] !== true) return undefined;
  const response = readTypesetResponse(answer);
  const pages = withHeldPages(response, held);
  if (!pages) return LEFT_OUT;
  return { pages: enginePageList(pages), preflight: response.preflight, revision: response.revision ?? null };
}

/** A fresh layout of a document longer than this (characters) first shows its opening pages. */
export const OPENING_THRESHOLD_CHARS = 2_000_000;
// Each flow's opening that is laid out first, and the pages of it shown.
const OPENING_CHARS_PER_FLOW = 60_000;
const OPENING_PAGES = 6;

/**
 * The opening of a long document: each flow cut after its first paragraphs,
 * with the anchors between kept paragraphs. Pages are laid out from the
 * start, so the cut's first pages are the whole document's; null for a
 * document short enough to lay out whole at once.
 */
export function openingOf(state: DocumentState): DocumentState | null {
  let total = 0;
  for (const flow of Object.values(state.flows)) for (const paragraph of flow) total += paragraph.text?.length ?? 0;
  if (total < OPENING_THRESHOLD_CHARS) return null;
  const kept = new Set<string>();
  const flows: Record<string, StoryParagraph[]> = {};
  let openingChars = 0;
  for (const [flowId, flow] of Object.entries(state.flows)) {
    const cut: StoryParagraph[] = [];
    let chars = 0;
    for (const paragraph of flow) {
      if (chars >= OPENING_CHARS_PER_FLOW) break;
      cut.push(paragraph);
      kept.add(paragraph.id);
      chars += paragraph.text?.length ?? 0;
    }
    flows[flowId] = cut;
    openingChars += chars;
  }
  // Paragraphs are never cut: a book of a few huge paragraphs has no short opening, and is laid out once.
  if (openingChars * 4 > total) return null;
  const anchors = state.multiFlowAnchors?.filter((a) => kept.has(a.primaryNodeId) && kept.has(a.commentaryNodeId));
  return { ...state, flows, ...(anchors ? { multiFlowAnchors: anchors } : {}) };
}

// The opening's first pages on the canvas while the whole document is laid
// out. Any failure leaves it to the whole layout.
async function showOpening(app: VelmoraApp, opening: DocumentState, stale: () => boolean): Promise<void> {
  try {
    const document = documentStateToDocumentRoot(opening, { purpose: "layout", idMap: app.idMap });
    const payload: { document: unknown; assetsFrom?: string; withPreflight: boolean } = { document, withPreflight: false };
    if (app.currentFilePath) payload.assetsFrom = app.currentFilePath;
    app.loop.typesetRequestsSent += 1;
    const layout = readLayout(await requestTypeset(app.bridge, payload, null), []);
    if (stale() || !layout || layout === LEFT_OUT || layout.pages.length === 0) return;
    const pages = app.loop.descriptors.build(layout.pages.slice(0, OPENING_PAGES), buildLineRunLookup(opening, app.idMap));
    showPages(app, pages, 0);
  } catch (error) {
    console.warn("[VMR] The opening pages were not laid out:", error);
  }
}

// The pages on the canvas at the active page; the statistics show `statsIndex`.
function showPages(app: VelmoraApp, pages: PageDescriptor[], statsIndex: number): void {
  app.pages = pages;
  const settings = app.documentState.settings;
  if (settings?.baselineGridPt) app.canvas.setBaselineGrid(settings.baselineGridPt, settings.baselineOffsetPt);
  app.canvas.setPageNumbering(pageNumberingOf(app.documentState));
  app.canvas.setPages(pages, app.activePageIndex);
  // The frame after the pages were applied shows the active spread drawn: a benchmark reads this mark.
  requestAnimationFrame(() => performance.mark(LAYOUT_DRAWN_MARK));
  refreshMiniatures(app);
  updatePageStats(app, statsIndex);
}

export function preflightStatusOf(report: unknown): PreflightStatus {
  const overall = isObject(report) ? report["overall_status"] : undefined;
  return overall === "Fail" ? "error" : overall === "Warning" ? "warning" : "clean";
}

export function loadStory(app: VelmoraApp, paragraphs: StoryParagraph[]): void {
  app.storyEditor.loadStory(paragraphs, true);
  app.documentState.flows[app.activeFlowId ?? MAIN_FLOW] = app.storyEditor.getStory(true);
  app.story.panel.refreshToolbar();
  scheduleWordCount(app);
  scheduleRepaginate(app);
}

export function loadDocumentPages(app: VelmoraApp, pages: PageDescriptor[]): void {
  app.pages = pages;
  app.canvas.setPageNumbering(pageNumberingOf(app.documentState));
  app.canvas.setPages(pages, 0);
  refreshMiniatures(app);
  updatePageStats(app, 0);
}

/** The flow the editor shows; the editor's story goes back into the flow it came from first. */
export function switchActiveFlow(app: VelmoraApp, flowId: string): void {
  app.copyStoryIntoDocument();
  app.activeFlowId = flowId;
  app.storyEditor.loadStory(app.documentState.flows[flowId] ?? [], true);
  app.structureBar.setActiveFlow(flowId);
  app.statusBar.updateStats({ activeFlow: app.flowDisplayName(flowId) });
  app.story.panel.refreshToolbar();
}

export function syncAndScheduleRepaginate(app: VelmoraApp, reset = false, delay = FORMATTING_DELAY_MS): void {
  app.copyStoryIntoDocument();
  app.setDirty(true);
  scheduleWordCount(app);
  scheduleRepaginate(app, delay, reset);
}

export function scheduleRepaginate(app: VelmoraApp, delay = TYPING_DELAY_MS, reset = false): void {
  const loop = app.loop;
  if (loop.repaginateTimer) clearTimeout(loop.repaginateTimer);
  loop.repaginateTimer = null;
  if (delay <= 0) {
    void repaginateAndSync(app, reset);
    return;
  }
  loop.repaginateTimer = setTimeout(() => {
    loop.repaginateTimer = null;
    void repaginateAndSync(app, reset);
  }, delay);
}

export function cancelPendingRepaginate(app: VelmoraApp): void {
  const loop = app.loop;
  if (loop.repaginateTimer) clearTimeout(loop.repaginateTimer);
  loop.repaginateTimer = null;
  loop.activeTypesetAbortController?.abort();
  loop.activeTypesetAbortController = null;
  app.statusBar.setBusy(false);
  loop.latestTypesetRequestId += 1;
}

export function cancelPending(app: VelmoraApp): void {
  cancelPendingRepaginate(app);
  if (app.loop.wordCountTimer) clearTimeout(app.loop.wordCountTimer);
  app.loop.wordCountTimer = null;
}

export async function repaginateAndSync(app: VelmoraApp, reset = false): Promise<void> {
  const loop = app.loop;
  app.copyStoryIntoDocument();
  loop.activeTypesetAbortController?.abort();
  const handle = new AbortController();
  loop.activeTypesetAbortController = handle;
  const requestId = ++loop.latestTypesetRequestId;
  const stale = () => requestId !== loop.latestTypesetRequestId || handle.signal.aborted;
  app.statusBar.setBusy(true, t("statusBusyLayout"));
  try {
    let pages: PageDescriptor[] = [];
    let applied: EngineLayout | undefined;
    const engine = app.bridge.has("typesetDocument");
    if (engine) {
      const opening = reset ? openingOf(app.documentState) : null;
      if (opening) await showOpening(app, opening, stale);
      if (stale()) return;
      try {
        const document = convertDocument(app, "layout");
        const payload: { document: unknown; assetsFrom?: string } = { document };
        if (app.currentFilePath) payload.assetsFrom = app.currentFilePath;
        loop.typesetRequestsSent += 1;
        // The handle stays here: an aborted request runs to its end on the host and is dropped on arrival.
        let layout = readLayout(await requestTypeset(app.bridge, payload, loop.heldRevision), loop.heldPages);
        if (stale()) return;
        if (layout === LEFT_OUT) {
          // Never a hole: the pages again, all of them.
          loop.typesetRequestsSent += 1;
          layout = readLayout(await requestTypeset(app.bridge, payload, null), []);
          if (stale()) return;
          if (layout === LEFT_OUT) throw new Error("the typeset answer left out pages");
        }
        if (layout) {
          pages = loop.descriptors.build(layout.pages, buildLineRunLookup(app.documentState, app.idMap));
          applyPreflight(app, layout.preflight);
          applied = layout;
        }
      } catch (error) {
        if (stale()) return;
        console.error("[VMR] Typeset failed:", error);
        app.showToast(t("toastEngineLayoutFailed"), true);
      }
    }
    if (stale()) return;
    if (pages.length === 0) pages = FlowPaginator.paginateDocument(app.documentState, Math.max(1, app.pages.length), engine);
    if (stale()) return;
    if (applied) {
      loop.heldPages = applied.pages;
      loop.heldRevision = applied.revision;
    }
    showPages(app, pages, reset || app.activePageIndex >= pages.length ? 0 : app.activePageIndex);
    showWordCounts(app);
    refreshRecentFacts(app);
  } finally {
    if (loop.activeTypesetAbortController === handle) {
      loop.activeTypesetAbortController = null;
      app.statusBar.setBusy(false);
    }
  }
}

function applyPreflight(app: VelmoraApp, report: unknown): void {
  app.loop.latestPreflightReport = report;
  app.inspector.setPreflightReport(isObject(report) ? (report as PreflightReportJson) : null);
  if (report === null || report === undefined) return;
  const status = preflightStatusOf(report);
  if (app.documentState.settings) app.documentState.settings.preflightStatus = status;
  app.statusBar.updateStats({ preflightStatus: status });
}

function flowWordCounts(app: VelmoraApp): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const [flowId, paragraphs] of Object.entries(app.documentState.flows)) {
    counts[flowId] = paragraphs.reduce((sum, paragraph) => sum + getParagraphWordCount(paragraph.id, paragraph.text ?? ""), 0);
  }
  return counts;
}

function showWordCounts(app: VelmoraApp): void {
  const counts = flowWordCounts(app);
  app.structureBar.updateFlowWordCounts(counts);
  app.statusBar.updateStats({ wordCount: Object.values(counts).reduce((a, b) => a + b, 0) });
  app.story.panel.refreshToolbar();
}

export function scheduleWordCount(app: VelmoraApp): void {
  const loop = app.loop;
  if (loop.wordCountTimer) clearTimeout(loop.wordCountTimer);
  loop.wordCountTimer = setTimeout(() => {
    loop.wordCountTimer = null;
    const counts = flowWordCounts(app);
    app.statusBar.updateStats({ wordCount: Object.values(counts).reduce((a, b) => a + b, 0) });
    app.story.panel.refreshToolbar();
  }, WORD_COUNT_DELAY_MS);
}

export async function addNewPage(app: VelmoraApp): Promise<void> {
  app.copyStoryIntoDocument();
  const flowId = app.activeFlowId ?? MAIN_FLOW;
  const flow = (app.documentState.flows[flowId] ??= []);
  flow.push({ id: `p-${Date.now()}`, text: "", styleId: flowId === MAIN_FLOW ? "style-gemara-main" : COMMENTARY_STYLE_ID });
  app.storyEditor.loadStory(flow, true);
  app.setDirty(true);
  await repaginateAndSync(app, false);
  const last = Math.max(0, app.pages.length - 1);
  app.canvas.scrollToPage(last);
  updatePageStats(app, last);
  app.showToast(tf("toastPageAdded", { page: pageNumber(app, last), index: last + 1 }));
}
