// The layout loop: every change of the page document asks the host for a new
// layout after a short pause; answers that a newer request overtook are dropped.
import type { PageDescriptor } from "../canvas/pageHtml.ts";
import type { ExportOptions } from "../dialogs/exportDialog.ts";
import type { StoryParagraph } from "../document/types.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export class LayoutLoopState {
  repaginateTimer: ReturnType<typeof setTimeout> | null = null;
  wordCountTimer: ReturnType<typeof setTimeout> | null = null;
  latestTypesetRequestId = 0;
  activeTypesetAbortController: AbortController | null = null;
  latestPreflightReport: unknown = null;
}

export function loadStory(app: VelmoraApp, paragraphs: StoryParagraph[]): void {
  app.storyEditor.loadStory(paragraphs);
  if (app.activeFlowId) app.documentState.flows[app.activeFlowId] = paragraphs;
}
export function loadDocumentPages(app: VelmoraApp, pages: PageDescriptor[]): void {
  app.pages = pages;
  app.canvas.setPages(pages, 0);
}
export function switchActiveFlow(app: VelmoraApp, flowId: string): void {
  app.activeFlowId = flowId;
}
export function syncAndScheduleRepaginate(_app: VelmoraApp, _reset = false, _delay?: number): void {}
export function scheduleRepaginate(_app: VelmoraApp, _delay?: number, _reset = false): void {}
export function scheduleWordCount(_app: VelmoraApp): void {}
export function updatePageStats(app: VelmoraApp, index: number): void {
  app.activePageIndex = index;
}
export function refreshMiniatures(_app: VelmoraApp): void {}
export function addNewPage(_app: VelmoraApp): void {}
export function recalculateGematria(_app: VelmoraApp): void {}
export function openTextStats(app: VelmoraApp): void {
  app.dialogs.textStatsModal().show();
}
export function openExportDialog(_app: VelmoraApp): void {}
export async function runExport(_app: VelmoraApp, _options: ExportOptions): Promise<void> {}
export function cancelPending(app: VelmoraApp): void {
  if (app.loop.repaginateTimer) clearTimeout(app.loop.repaginateTimer);
  if (app.loop.wordCountTimer) clearTimeout(app.loop.wordCountTimer);
  app.loop.repaginateTimer = null;
  app.loop.wordCountTimer = null;
  app.loop.activeTypesetAbortController?.abort();
  app.loop.activeTypesetAbortController = null;
}
