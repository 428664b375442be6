// Page statistics, the miniatures, the text statistics dialog, Hebrew page
// numbers again, and the PDF export.
import { groupIntoSpreads, isRightHandPage } from "../canvas/spreads.ts";
import { toHebrewGematria } from "../document/hebrew/gematria.ts";
import { pageLabel, pageNumberingOf, pageTitle, sideOfPage } from "../document/pageNumbering.ts";
import type { ExportOptions } from "../dialogs/exportDialog.ts";
import type { TextStatistics } from "../dialogs/textStatsModal.ts";
import { t, tf } from "../i18n/i18n.ts";
import { convertDocument, fileNameOf, joinFolder, projectsFolder } from "./lifecycle.ts";
import type { VelmoraApp } from "./velmoraApp.ts";

export function pageNumber(app: VelmoraApp, index: number): string {
  return app.pages[index]?.gematriaNumber || toHebrewGematria(index + 1);
}

export function updatePageStats(app: VelmoraApp, requested: number): void {
  const count = app.pages.length;
  const index = count === 0 ? 0 : Math.min(Math.max(0, Math.trunc(requested) || 0), count - 1);
  app.activePageIndex = index;
  const numbering = pageNumberingOf(app.documentState);
  const label = pageLabel(index, numbering, pageNumber(app, index));
  app.statusBar.updateStats({ pageLabel: tf("appPageStatus", { page: label, index: index + 1, total: count }) });
  app.topBar.setPageLabel(pageTitle(index, numbering, pageNumber(app, index)));
  app.structureBar.setActivePage(index);
}

export function refreshMiniatures(app: VelmoraApp): void {
  const numbering = pageNumberingOf(app.documentState);
  app.structureBar.setPages(
    app.pages.map((page, position) => ({
      pageIndex: page.pageIndex,
      gematria: numbering.dafAmud ? pageLabel(position, numbering) : page.gematriaNumber,
      label: numbering.dafAmud ? tf("appPageThumb", { page: pageLabel(position, numbering) }) : pageTitle(position, numbering, page.gematriaNumber),
      side: sideOfPage(position, numbering),
      isSpreadRight: isRightHandPage(position),
      htmlContent: page.htmlContent,
      widthPt: page.widthPt,
      heightPt: page.heightPt,
    })),
    app.activePageIndex,
  );
}

export function recalculateGematria(app: VelmoraApp): void {
  app.pages = app.pages.map((page, index) => ({ ...page, gematriaNumber: toHebrewGematria(index + 1) }));
  app.canvas.setPages(app.pages, app.activePageIndex);
  refreshMiniatures(app);
  updatePageStats(app, app.activePageIndex);
  app.files.setDirty(true);
  app.showToast(t("toastGematriaSynced"));
}

const words = (text: string): number => text.match(/\S+/g)?.length ?? 0;
const NIQQUD = /[\u0591-\u05BD\u05BF\u05C1\u05C2\u05C4\u05C5\u05C7]/g;

export function textStatistics(app: VelmoraApp): TextStatistics {
  const story = app.storyEditor.getStory(true);
  const text = story.map((paragraph) => paragraph.text).join("\n");
  const totalWords = words(text);
  const page = app.pages[app.activePageIndex];
  let pageWords = words((page?.htmlContent ?? "").replace(/<[^>]*>/g, " "));
  if (pageWords === 0) pageWords = Math.min(totalWords, Math.ceil(totalWords / Math.max(1, app.pages.length)));
  return {
    pageWords,
    totalWords,
    charsWithSpaces: text.length,
    charsWithoutSpaces: text.replace(/\s/g, "").length,
    paragraphs: Math.max(1, story.length),
    linesEstimate: Math.max(1, Math.ceil(totalWords / 9)),
    hebrewChars: text.match(/[\u0590-\u05FF]/g)?.length ?? 0,
    niqqudCount: text.match(NIQQUD)?.length ?? 0,
    pageNumber: pageNumber(app, app.activePageIndex),
  };
}

export function openTextStats(app: VelmoraApp): void {
  app.dialogs.textStatsModal().show(textStatistics(app));
}

export function openExportDialog(app: VelmoraApp): void {
  const spread = groupIntoSpreads(app.pages.length).find((indices) => indices.includes(app.activePageIndex)) ?? [];
  const numbering = pageNumberingOf(app.documentState);
  app.dialogs.exportDialogModal().show({
    documentTitle: app.documentTitle,
    pageCount: app.pages.length,
    spreadLabels: spread.map((index) => pageLabel(index, numbering, pageNumber(app, index))),
    preflightStatus: app.statusBar.getPreflightStatus(),
    preflightReport: app.loop.latestPreflightReport as never,
  });
}

const isBareName = (path: string): boolean => !/[\\/]/.test(path);

/** Where the export goes: a bare name lands in the projects folder; without one the user chooses. */
async function exportPath(app: VelmoraApp, fileName: string): Promise<string | null> {
  if (!isBareName(fileName)) return fileName;
  let folder: string | null = null;
  try {
    folder = await projectsFolder(app);
  } catch (error) {
    console.warn("[VMR] Failed to resolve projects dir for export:", error);
  }
  if (folder) return joinFolder(folder, fileName);
  if (!app.bridge.has("showSaveDialog")) return null;
  const chosen = await app.bridge.showSaveDialog({ defaultPath: fileName, filters: [{ name: "PDF", extensions: ["pdf"] }] });
  return typeof chosen === "string" && chosen !== "" ? chosen : null;
}

export async function runExport(app: VelmoraApp, options: ExportOptions): Promise<void> {
  const bridge = app.bridge;
  if (!bridge.has("renderPdf")) {
    app.showToast(t("toastExportSimulated"));
    return;
  }
  let busy = false;
  try {
    const outputPath = await exportPath(app, options.fileName);
    if (!outputPath) return;
    app.showToast(t("toastExporting"));
    app.copyStoryIntoDocument();
    if (app.documentTitle) app.documentState.title = app.documentTitle;
    const document = convertDocument(app, "export");
    console.log("[VMR] Exporting real document to PDF:", app.documentTitle, options);
    app.statusBar.setBusy(true, t("statusBusyExport"));
    busy = true;
    const payload: Record<string, unknown> = { document, outputPath, options: { ...options, fileName: fileNameOf(outputPath) } };
    if (app.currentFilePath) payload["assetsFrom"] = app.currentFilePath;
    await bridge.renderPdf(payload);
    app.showToast(t("toastExportDone"));
  } catch (error) {
    app.showToast(tf("toastExportError", { error: error instanceof Error ? error.message : String(error) }), true);
  } finally {
    if (busy) app.statusBar.setBusy(false);
  }
}

