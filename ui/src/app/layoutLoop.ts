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
import { documentChangeSince, sentDocument, type DocumentChange, type ParagraphNodeCache, type SentSnapshot } from "../document/toRoot.ts";
import { isObject, type DocumentState, type StoryParagraph } from "../document/types.ts";
import { getParagraphWordCount } from "../document/wordCount.ts";
import type { PreflightReportJson } from "../inspector/checkCard.ts";
import type { PreflightStatus, StatusBar } from "../ui/statusBar.ts";
import { nextPaint } from "./lifecycle.ts";
import { EDIT_LAYOUT_MS } from "./storyPanel.ts";
import { t, tf } from "../i18n/i18n.ts";
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import type { StructureBar } from "../canvas/structureBar.ts";
import type { IdMap } from "../document/ids.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import type { HostBridge } from "../host/bridge.ts";
import type { ContextualInspector } from "../inspector/contextualInspector.ts";
import { showToast } from "./toasts.ts";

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

/** What the layout loop needs of the page: its state, the components it feeds, and the few operations of other parts. */
export interface LayoutHost {
  readonly bridge: HostBridge;
  readonly loop: LayoutLoopState;
  readonly idMap: IdMap;
  readonly paragraphNodes: ParagraphNodeCache;
  readonly documentState: DocumentState;
  readonly currentFilePath: string | null;
  pages: PageDescriptor[];
  readonly activePageIndex: number;
  activeFlowId: string | null;
  readonly storyEditor: Pick<StoryEditor, "loadStory" | "getStory">;
  readonly canvas: Pick<SpreadCanvas, "setBaselineGrid" | "setPageNumbering" | "setPages" | "scrollToPage">;
  readonly statusBar: Pick<StatusBar, "setBusy" | "updateStats">;
  readonly structureBar: Pick<StructureBar, "setActiveFlow" | "updateFlowWordCounts">;
  readonly inspector: Pick<ContextualInspector, "setPreflightReport">;
  refreshStoryToolbar(): void;
  flowDisplayName(flowId: string): string;
  setDirty(dirty: boolean): void;
  /** The recent projects' entry of the open file brought up to date (its pages, its template). */
  refreshRecentFacts(): void;
  updatePageStats(index: number): void;
  refreshMiniatures(): void;
  pageNumber(index: number): string;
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
async function sendTypeset(host: LayoutHost, payload: Record<string, unknown>, since: number | null, sent: SentSnapshot | undefined, change?: DocumentChange): Promise<unknown> {
  const loop = host.loop;
  if (host.currentFilePath) payload["assetsFrom"] = host.currentFilePath;
  loop.typesetRequestsSent += 1;
  const answer = await requestTypeset(host.bridge, payload, since, change);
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
async function typesetForLayout(host: LayoutHost, since: number | null, preflight: boolean, whole = false): Promise<unknown> {
  const loop = host.loop;
  const options = { purpose: "layout" as const, idMap: host.idMap, nodes: host.paragraphNodes };
  const asked = (payload: Record<string, unknown>) => (preflight ? payload : { ...payload, withPreflight: false });
  if (!whole && loop.hostSent && loop.hostRevision !== null) {
    const delta = documentChangeSince(host.documentState, loop.hostSent, loop.hostRevision, options);
    if (delta) {
      try {
        return await sendTypeset(host, asked({}), since, delta.snapshot, delta.change);
      } catch (error) {
        console.info("[VMR] The host holds another document; sending it whole:", error);
        loop.hostSent = undefined;
      }
    }
  }
  const { root, snapshot } = sentDocument(host.documentState, options);
  return sendTypeset(host, asked({ document: root }), since, snapshot);
}

// A layout's request as the one on its way, which the next waits for.
async function typesetInTurn(host: LayoutHost, since: number | null, preflight: boolean, whole = false): Promise<unknown> {
  const loop = host.loop;
  const request = typesetForLayout(host, since, preflight, whole);
  loop.inFlight = request;
  try {
    return await request;
  } finally {
    if (loop.inFlight === request) loop.inFlight = null;
  }
}

// The opening's first pages on the canvas, drawn before the whole document
// is converted and laid out. Any failure leaves it to the whole layout.
async function showOpening(host: LayoutHost, opening: DocumentState, stale: () => boolean): Promise<void> {
  try {
    const { root, snapshot } = sentDocument(opening, { purpose: "layout", idMap: host.idMap, nodes: host.paragraphNodes });
    const layout = readLayout(await sendTypeset(host, { document: root, withPreflight: false }, null, snapshot), []);
    if (stale() || !layout || layout === LEFT_OUT || layout.pages.length === 0) return;
    const pages = host.loop.descriptors.build(layout.pages.slice(0, OPENING_PAGES), buildLineRunLookup(opening, host.idMap));
    showPages(host, pages, 0);
    await nextPaint();
  } catch (error) {
    console.warn("[VMR] The opening pages were not laid out:", error);
  }
}

// The pages on the canvas at the active page; the statistics show `statsIndex`.
function showPages(host: LayoutHost, pages: PageDescriptor[], statsIndex: number): void {
  host.pages = pages;
  const settings = host.documentState.settings;
  if (settings?.baselineGridPt) host.canvas.setBaselineGrid(settings.baselineGridPt, settings.baselineOffsetPt);
  host.canvas.setPageNumbering(pageNumberingOf(host.documentState));
  host.canvas.setPages(pages, host.activePageIndex);
  // The active spread drawn: a benchmark reads this mark. An animation frame's
  // callbacks run before that frame's style, layout and painting, which for
  // fresh sheets of dense text is most of the time to their pixels; a task
  // queued from the frame runs once they are done.
  requestAnimationFrame(() => setTimeout(() => performance.mark(LAYOUT_DRAWN_MARK), 0));
  host.refreshMiniatures();
  host.updatePageStats(statsIndex);
}

export function preflightStatusOf(report: unknown): PreflightStatus {
  const overall = isObject(report) ? report["overall_status"] : undefined;
  return overall === "Fail" ? "error" : overall === "Warning" ? "warning" : "clean";
}

function applyPreflight(host: LayoutHost, report: unknown): void {
  host.loop.latestPreflightReport = report;
  host.inspector.setPreflightReport(isObject(report) ? (report as PreflightReportJson) : null);
  if (report === null || report === undefined) return;
  const status = preflightStatusOf(report);
  if (host.documentState.settings) host.documentState.settings.preflightStatus = status;
  host.statusBar.updateStats({ preflightStatus: status });
}

function flowWordCounts(host: LayoutHost): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const [flowId, paragraphs] of Object.entries(host.documentState.flows)) {
    counts[flowId] = paragraphs.reduce((sum, paragraph) => sum + getParagraphWordCount(paragraph.id, paragraph.text ?? ""), 0);
  }
  return counts;
}

function showWordCounts(host: LayoutHost): void {
  const counts = flowWordCounts(host);
  host.structureBar.updateFlowWordCounts(counts);
  host.statusBar.updateStats({ wordCount: Object.values(counts).reduce((a, b) => a + b, 0) });
  host.refreshStoryToolbar();
}

/** The layout loop of one page, over the state and components its host lends it. */
export class LayoutLoop {
  constructor(private readonly host: LayoutHost) {}

  /** The editor's paragraphs into the flow it shows, before the document is read whole (a layout, a save, an export). */
  copyStoryIntoDocument(): void {
    const host = this.host;
    if (host.activeFlowId) host.documentState.flows[host.activeFlowId] = host.storyEditor.getStory(true);
  }

  loadStory(paragraphs: StoryParagraph[]): void {
    const host = this.host;
    host.storyEditor.loadStory(paragraphs, true);
    host.documentState.flows[host.activeFlowId ?? MAIN_FLOW] = host.storyEditor.getStory(true);
    host.refreshStoryToolbar();
    this.scheduleWordCount();
    this.scheduleRepaginate();
  }

  loadDocumentPages(pages: PageDescriptor[]): void {
    const host = this.host;
    host.pages = pages;
    host.canvas.setPageNumbering(pageNumberingOf(host.documentState));
    host.canvas.setPages(pages, 0);
    host.refreshMiniatures();
    host.updatePageStats(0);
  }

  /** The flow the editor shows; the editor's story goes back into the flow it came from first. */
  switchActiveFlow(flowId: string): void {
    const host = this.host;
    this.copyStoryIntoDocument();
    host.activeFlowId = flowId;
    host.storyEditor.loadStory(host.documentState.flows[flowId] ?? [], true);
    host.structureBar.setActiveFlow(flowId);
    host.statusBar.updateStats({ activeFlow: host.flowDisplayName(flowId) });
    host.refreshStoryToolbar();
  }

  syncAndScheduleRepaginate(reset = false, delay = FORMATTING_DELAY_MS): void {
    this.copyStoryIntoDocument();
    this.host.setDirty(true);
    this.scheduleWordCount();
    this.scheduleRepaginate(delay, reset);
  }

  scheduleRepaginate(delay = EDIT_LAYOUT_MS, reset = false): void {
    const loop = this.host.loop;
    if (loop.repaginateTimer) clearTimeout(loop.repaginateTimer);
    loop.repaginateTimer = null;
    if (delay <= 0) {
      void this.repaginateAndSync(reset);
      return;
    }
    loop.repaginateTimer = setTimeout(() => {
      loop.repaginateTimer = null;
      void this.repaginateAndSync(reset);
    }, delay);
  }

  cancelPendingRepaginate(): void {
    const loop = this.host.loop;
    if (loop.repaginateTimer) clearTimeout(loop.repaginateTimer);
    loop.repaginateTimer = null;
    if (loop.preflightTimer) clearTimeout(loop.preflightTimer);
    loop.preflightTimer = null;
    loop.activeTypesetAbortController?.abort();
    loop.activeTypesetAbortController = null;
    this.host.statusBar.setBusy(false);
    loop.latestTypesetRequestId += 1;
  }

  /** Every timer of the loop stopped, the word count's too (the page goes away). */
  cancelPending(): void {
    this.cancelPendingRepaginate();
    const loop = this.host.loop;
    if (loop.wordCountTimer) clearTimeout(loop.wordCountTimer);
    loop.wordCountTimer = null;
  }

  async repaginateAndSync(reset = false): Promise<void> {
    const host = this.host;
    const loop = host.loop;
    this.copyStoryIntoDocument();
    loop.activeTypesetAbortController?.abort();
    const handle = new AbortController();
    loop.activeTypesetAbortController = handle;
    const requestId = ++loop.latestTypesetRequestId;
    const stale = () => requestId !== loop.latestTypesetRequestId || handle.signal.aborted;
    host.statusBar.setBusy(true, t("statusBusyLayout"));
    try {
      let pages: PageDescriptor[] = [];
      let applied: EngineLayout | undefined;
      const engine = host.bridge.has("typesetDocument");
      if (engine) {
        // What the host holds is known once the request on its way is answered.
        const previous = loop.inFlight;
        if (previous) await previous.catch(() => undefined);
        if (stale()) return;
        const opening = reset ? openingOf(host.documentState) : null;
        if (opening) await showOpening(host, opening, stale);
        if (stale()) return;
        try {
          // The handle stays here: an aborted request runs to its end on the host and is dropped on arrival.
          // A fresh layout carries the preflight report; an edit's leaves it for after the pause.
          let layout = readLayout(await typesetInTurn(host, loop.heldRevision, reset), loop.heldPages);
          if (stale()) return;
          if (layout === LEFT_OUT) {
            // Never a hole: the pages again, all of them.
            layout = readLayout(await typesetInTurn(host, null, reset, true), []);
            if (stale()) return;
            if (layout === LEFT_OUT) throw new Error("the typeset answer left out pages");
          }
          if (layout) {
            pages = loop.descriptors.build(layout.pages, loop.lineSources.build(host.documentState, host.idMap));
            if (reset) applyPreflight(host, layout.preflight);
            else this.schedulePreflight();
            applied = layout;
          }
        } catch (error) {
          if (stale()) return;
          console.error("[VMR] Typeset failed:", error);
          showToast(t("toastEngineLayoutFailed"), true);
        }
      }
      if (stale()) return;
      if (pages.length === 0) pages = FlowPaginator.paginateDocument(host.documentState, Math.max(1, host.pages.length), engine);
      if (stale()) return;
      if (applied) {
        loop.heldPages = applied.pages;
        loop.heldRevision = applied.revision;
      }
      showPages(host, pages, reset || host.activePageIndex >= pages.length ? 0 : host.activePageIndex);
      showWordCounts(host);
      host.refreshRecentFacts();
    } finally {
      if (loop.activeTypesetAbortController === handle) {
        loop.activeTypesetAbortController = null;
        host.statusBar.setBusy(false);
      }
    }
  }

  scheduleWordCount(): void {
    const host = this.host;
    const loop = host.loop;
    if (loop.wordCountTimer) clearTimeout(loop.wordCountTimer);
    loop.wordCountTimer = setTimeout(() => {
      loop.wordCountTimer = null;
      const counts = flowWordCounts(host);
      host.statusBar.updateStats({ wordCount: Object.values(counts).reduce((a, b) => a + b, 0) });
      host.refreshStoryToolbar();
    }, WORD_COUNT_DELAY_MS);
  }

  async addNewPage(): Promise<void> {
    const host = this.host;
    this.copyStoryIntoDocument();
    const flowId = host.activeFlowId ?? MAIN_FLOW;
    const flow = (host.documentState.flows[flowId] ??= []);
    flow.push({ id: `p-${Date.now()}`, text: "", styleId: flowId === MAIN_FLOW ? "style-gemara-main" : COMMENTARY_STYLE_ID });
    host.storyEditor.loadStory(flow, true);
    host.setDirty(true);
    await this.repaginateAndSync(false);
    const last = Math.max(0, host.pages.length - 1);
    host.canvas.scrollToPage(last);
    host.updatePageStats(last);
    showToast(tf("toastPageAdded", { page: host.pageNumber(last), index: last + 1 }));
  }

  // The preflight report of the document as it stands, after an edit's layout
  // that came without it: the same request with only what changed (mostly
  // nothing), its pages left to the layouts.
  private async refreshPreflight(): Promise<void> {
    const host = this.host;
    const loop = host.loop;
    const requestId = loop.latestTypesetRequestId;
    const previous = loop.inFlight;
    if (previous) await previous.catch(() => undefined);
    if (requestId !== loop.latestTypesetRequestId || loop.repaginateTimer) return;
    try {
      this.copyStoryIntoDocument();
      const answer = await typesetInTurn(host, loop.heldRevision, true);
      if (requestId !== loop.latestTypesetRequestId) return;
      if (isObject(answer) && answer["success"] === true) applyPreflight(host, readTypesetResponse(answer).preflight);
    } catch (error) {
      console.warn("[VMR] The preflight report was not refreshed:", error);
    }
  }

  private schedulePreflight(): void {
    const loop = this.host.loop;
    if (loop.preflightTimer) clearTimeout(loop.preflightTimer);
    loop.preflightTimer = setTimeout(() => {
      loop.preflightTimer = null;
      void this.refreshPreflight();
    }, PREFLIGHT_DELAY_MS);
  }
}
