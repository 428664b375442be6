// The layout loop: every change of the page document asks the host for a new
// layout after a short pause, with one request number and one abort handle;
// answers that a newer request overtook are dropped, and when the engine
// gives no pages the estimated pagination stands in. The pages of the last
// answer applied are held: the host sends null for those that did not
// change, and their descriptors are kept. What the host typeset last is
// known by its revision: a request sends only the paragraphs changed since
// (found by the paragraphs' identity, the editor's edits and any other),
// and the whole document when the host holds another.
import { buildLineRunLookup, LineRunLookups } from "../canvas/lineRunLookup.ts";
import { PageDescriptorCache } from "../canvas/pageDescriptorCache.ts";
import { enginePageList } from "../canvas/pageHtml.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { readTypesetResponse, withHeldPages, type EnginePage } from "../canvas/typesetAnswer.ts";
import { requestTypeset } from "../canvas/typesetRequest.ts";
import { MAIN_FLOW } from "../document/flowIds.ts";
import { pageNumberingOf } from "../document/pageNumbering.ts";
import { FlowPaginator } from "../document/templates/flowPaginator.ts";
import { COMMENTARY_STYLE_ID } from "../document/templates/templateStyles.ts";
import { documentChangeSince, sentDocument, type DocumentChange, type SentSnapshot } from "../document/toRoot.ts";
import { isObject, type DocumentState, type StoryParagraph } from "../document/types.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import type { PreflightReportJson } from "../inspector/checkCard.ts";
import type { PreflightStatus } from "../ui/statusBar.ts";
import { nextPaint, refreshRecentFacts } from "./lifecycle.ts";
import { EDIT_LAYOUT_MS } from "./storyPanel.ts";
import { updatePageStats, refreshMiniatures, pageNumber } from "./statistics.ts";
import { t, tf } from "../i18n/i18n.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export const FORMATTING_DELAY_MS = 100;
export const WORD_COUNT_DELAY_MS = 250;
/** An edit's layout comes without the preflight report; the report follows once the edits pause this long. */
export const PREFLIGHT_DELAY_MS = 1000;
export const LAYOUT_DRAWN_MARK = "vmr-layout-drawn";

export class LayoutLoopState {
  repaginateTimer: ReturnType<typeof setTimeout> | null = null;
  preflightTimer: ReturnType<typeof setTimeout> | null = null;
  wordCountTimer: ReturnType<typeof setTimeout> | null = null;
  latestTypesetRequestId = 0;
  activeTypesetAbortController: AbortController | null = null;
  latestPreflightReport: unknown = null;
  /** Typeset requests sent in the page's life, aborted or not. */
  typesetRequestsSent = 0;
  /** The engine's pages of the last answer applied, and its revision (null: none). */
  heldPages: EnginePage[] = [];
  heldRevision: number | null = null;
  /** The revision of the last document the host typeset, as far as answers tell, and what was sent for it. */
  hostRevision: number | null = null;
  hostSent: SentSnapshot | undefined = undefined;
  /** The typeset request on its way: the next waits for it, so that it knows what the host holds. */
  inFlight: Promise<unknown> | null = null;
  readonly descriptors = new PageDescriptorCache();
  /** The line lookups of the layouts, an unchanged paragraph's record kept from one to the next. */
  readonly lineSources = new LineRunLookups();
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

// One typeset request; an answer's revision newer than any seen names what
// the host now holds, which is what this request sent.
async function sendTypeset(app: VelmoraApp, payload: Record<string, unknown>, since: number | null, sent: SentSnapshot | undefined, change?: DocumentChange): Promise<unknown> {
  const loop = app.loop;
  if (app.currentFilePath) payload["assetsFrom"] = app.currentFilePath;
  loop.typesetRequestsSent += 1;
  const answer = await requestTypeset(app.bridge, payload, since, change);
  const revision = isObject(answer) ? readTypesetResponse(answer).revision : undefined;
  if (revision !== undefined && (loop.hostRevision === null || revision > loop.hostRevision)) {
    loop.hostRevision = revision;
    loop.hostSent = sent;
  }
  return answer;
}

// The document for a layout: only what changed, when the host holds what
// this page sent last; the whole document otherwise, and once more when the
// host refuses the change (it typeset, opened or saved another since).
async function typesetForLayout(app: VelmoraApp, since: number | null, preflight: boolean, whole = false): Promise<unknown> {
  const loop = app.loop;
  const options = { purpose: "layout" as const, idMap: app.idMap, nodes: app.paragraphNodes };
  const asked = (payload: Record<string, unknown>) => (preflight ? payload : { ...payload, withPreflight: false });
  if (!whole && loop.hostSent && loop.hostRevision !== null) {
    const delta = documentChangeSince(app.documentState, loop.hostSent, loop.hostRevision, options);
    if (delta) {
      try {
        return await sendTypeset(app, asked({}), since, delta.snapshot, delta.change);
      } catch (error) {
        console.info("[VMR] The host holds another document; sending it whole:", error);
        loop.hostSent = undefined;
      }
    }
  }
  const { root, snapshot } = sentDocument(app.documentState, options);
  return sendTypeset(app, asked({ document: root }), since, snapshot);
}

// A layout's request as the one on its way, which the next waits for.
async function typesetInTurn(app: VelmoraApp, since: number | null, preflight: boolean, whole = false): Promise<unknown> {
  const loop = app.loop;
  const request = typesetForLayout(app, since, preflight, whole);
  loop.inFlight = request;
  try {
    return await request;
  } finally {
    if (loop.inFlight === request) loop.inFlight = null;
  }
}

// The preflight report of the document as it stands, after an edit's layout
// that came without it: the same request with only what changed (mostly
// nothing), its pages left to the layouts.
async function refreshPreflight(app: VelmoraApp): Promise<void> {
  const loop = app.loop;
  const requestId = loop.latestTypesetRequestId;
  const previous = loop.inFlight;
  if (previous) await previous.catch(() => undefined);
  if (requestId !== loop.latestTypesetRequestId || loop.repaginateTimer) return;
  try {
    app.copyStoryIntoDocument();
    const answer = await typesetInTurn(app, loop.heldRevision, true);
    if (requestId !== loop.latestTypesetRequestId) return;
    if (isObject(answer) && answer["success"] === true) applyPreflight(app, readTypesetResponse(answer).preflight);
  } catch (error) {
    console.warn("[VMR] The preflight report was not refreshed:", error);
  }
}

function schedulePreflight(app: VelmoraApp): void {
  const loop = app.loop;
  if (loop.preflightTimer) clearTimeout(loop.preflightTimer);
  loop.preflightTimer = setTimeout(() => {
    loop.preflightTimer = null;
    void refreshPreflight(app);
  }, PREFLIGHT_DELAY_MS);
}

// The opening's first pages on the canvas, drawn before the whole document
// is converted and laid out. Any failure leaves it to the whole layout.
async function showOpening(app: VelmoraApp, opening: DocumentState, stale: () => boolean): Promise<void> {
  try {
    const { root, snapshot } = sentDocument(opening, { purpose: "layout", idMap: app.idMap, nodes: app.paragraphNodes });
    const layout = readLayout(await sendTypeset(app, { document: root, withPreflight: false }, null, snapshot), []);
    if (stale() || !layout || layout === LEFT_OUT || layout.pages.length === 0) return;
    const pages = app.loop.descriptors.build(layout.pages.slice(0, OPENING_PAGES), buildLineRunLookup(opening, app.idMap));
    showPages(app, pages, 0);
    await nextPaint();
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
  app.files.setDirty(true);
  scheduleWordCount(app);
  scheduleRepaginate(app, delay, reset);
}

export function scheduleRepaginate(app: VelmoraApp, delay = EDIT_LAYOUT_MS, reset = false): void {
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
  if (loop.preflightTimer) clearTimeout(loop.preflightTimer);
  loop.preflightTimer = null;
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
      // What the host holds is known once the request on its way is answered.
      const previous = loop.inFlight;
      if (previous) await previous.catch(() => undefined);
      if (stale()) return;
      const opening = reset ? openingOf(app.documentState) : null;
      if (opening) await showOpening(app, opening, stale);
      if (stale()) return;
      try {
        // The handle stays here: an aborted request runs to its end on the host and is dropped on arrival.
        // A fresh layout carries the preflight report; an edit's leaves it for after the pause.
        let layout = readLayout(await typesetInTurn(app, loop.heldRevision, reset), loop.heldPages);
        if (stale()) return;
        if (layout === LEFT_OUT) {
          // Never a hole: the pages again, all of them.
          layout = readLayout(await typesetInTurn(app, null, reset, true), []);
          if (stale()) return;
          if (layout === LEFT_OUT) throw new Error("the typeset answer left out pages");
        }
        if (layout) {
          pages = loop.descriptors.build(layout.pages, loop.lineSources.build(app.documentState, app.idMap));
          if (reset) applyPreflight(app, layout.preflight);
          else schedulePreflight(app);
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
  app.files.setDirty(true);
  await repaginateAndSync(app, false);
  const last = Math.max(0, app.pages.length - 1);
  app.canvas.scrollToPage(last);
  updatePageStats(app, last);
  app.showToast(tf("toastPageAdded", { page: pageNumber(app, last), index: last + 1 }));
}
