// Page statistics, the miniatures, the text statistics dialog, Hebrew page
// numbers again, and the PDF export.
import type { StructureBar } from "../canvas/structureBar.ts";
import type { SpreadCanvas } from "../canvas/spreadCanvas.ts";
import { changedDescriptor } from "../canvas/pageHtml.ts";
import { groupIntoSpreads, isRightHandPage } from "../canvas/spreads.ts";
import { toHebrewGematria } from "../document/hebrew/gematria.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { pageLabel, pageNumberingOf, pageTitle, sideOfPage } from "../document/pageNumbering.ts";
import type { DocumentState, JsonObject } from "../document/types.ts";
import type { StoryEditor } from "../editor/storyEditor.ts";
import type { HostBridge } from "../host/bridge.ts";
import type { ExportContext, ExportOptions } from "../dialogs/exportDialog.ts";
import type { TextStatistics } from "../dialogs/textStatsModal.ts";
import { t, tf } from "../i18n/i18n.ts";
import type { StatusBar } from "../ui/statusBar.ts";
import type { TopSystemBar } from "../ui/topSystemBar.ts";
import { showToast } from "./toasts.ts";

/** What the statistics and the export need of the page. */
export interface OutputHost {
  readonly bridge: HostBridge;
  readonly documentState: DocumentState;
  readonly documentTitle: string;
  readonly currentFilePath: string | null;
  pages: PageDescriptor[];
  activePageIndex: number;
  readonly storyEditor: Pick<StoryEditor, "getStory">;
  readonly canvas: Pick<SpreadCanvas, "setPages">;
  readonly statusBar: Pick<StatusBar, "updateStats" | "getPreflightStatus" | "setBusy">;
  readonly topBar: Pick<TopSystemBar, "setPageLabel">;
  readonly structureBar: Pick<StructureBar, "setActivePage" | "setPages">;
  /** The last preflight report the layouts brought. */
  preflightReport(): unknown;
  showTextStats(stats: TextStatistics): void;
  showExportDialog(data: ExportContext): void;
  setDirty(dirty: boolean): void;
  copyStoryIntoDocument(): void;
  /** The page document in the host's form, for an export. */
  exportDocument(): JsonObject;
  /** The user's projects folder, null when the host has none. */
  projectsFolder(): Promise<string | null>;
  joinFolder(folder: string, name: string): string;
  fileNameOf(path: string): string;
}

const words = (text: string): number => text.match(/\S+/g)?.length ?? 0;
const NIQQUD = /[\u0591-\u05BD\u05BF\u05C1\u05C2\u05C4\u05C5\u05C7]/g;
const isBareName = (path: string): boolean => !/[\\/]/.test(path);

/** The page's statistics and export, over the state its host lends it. */
export class PageOutput {
  constructor(private readonly host: OutputHost) {}

  pageNumber(index: number): string {
    return this.host.pages[index]?.gematriaNumber || toHebrewGematria(index + 1);
  }

  updatePageStats(requested: number): void {
    const host = this.host;
    const count = host.pages.length;
    const index = count === 0 ? 0 : Math.min(Math.max(0, Math.trunc(requested) || 0), count - 1);
    host.activePageIndex = index;
    const numbering = pageNumberingOf(host.documentState);
    const label = pageLabel(index, numbering, this.pageNumber(index));
    host.statusBar.updateStats({ pageLabel: tf("appPageStatus", { page: label, index: index + 1, total: count }) });
    host.topBar.setPageLabel(pageTitle(index, numbering, this.pageNumber(index)));
    host.structureBar.setActivePage(index);
  }

  refreshMiniatures(): void {
    const host = this.host;
    const numbering = pageNumberingOf(host.documentState);
    host.structureBar.setPages(
      host.pages.map((page, position) => ({
        pageIndex: page.pageIndex,
        gematria: numbering.dafAmud ? pageLabel(position, numbering) : page.gematriaNumber,
        label: numbering.dafAmud ? tf("appPageThumb", { page: pageLabel(position, numbering) }) : pageTitle(position, numbering, page.gematriaNumber),
        side: sideOfPage(position, numbering),
        isSpreadRight: isRightHandPage(position),
        // Read when a card is drawn: a page's HTML may be made only then.
        get htmlContent() {
          return page.htmlContent;
        },
        source: page,
        widthPt: page.widthPt,
        heightPt: page.heightPt,
      })),
      host.activePageIndex,
    );
  }

  recalculateGematria(): void {
    const host = this.host;
    host.pages = host.pages.map((page, index) => changedDescriptor(page, { gematriaNumber: toHebrewGematria(index + 1) }));
    host.canvas.setPages(host.pages, host.activePageIndex);
    this.refreshMiniatures();
    this.updatePageStats(host.activePageIndex);
    host.setDirty(true);
    showToast(t("toastGematriaSynced"));
  }

  textStatistics(): TextStatistics {
    const host = this.host;
    const story = host.storyEditor.getStory(true);
    const text = story.map((paragraph) => paragraph.text).join("\n");
    const totalWords = words(text);
    const page = host.pages[host.activePageIndex];
    let pageWords = words((page?.htmlContent ?? "").replace(/<[^>]*>/g, " "));
    if (pageWords === 0) pageWords = Math.min(totalWords, Math.ceil(totalWords / Math.max(1, host.pages.length)));
    return {
      pageWords,
      totalWords,
      charsWithSpaces: text.length,
      charsWithoutSpaces: text.replace(/\s/g, "").length,
      paragraphs: Math.max(1, story.length),
      linesEstimate: Math.max(1, Math.ceil(totalWords / 9)),
      hebrewChars: text.match(/[\u0590-\u05FF]/g)?.length ?? 0,
      niqqudCount: text.match(NIQQUD)?.length ?? 0,
      pageNumber: this.pageNumber(host.activePageIndex),
    };
  }

  openTextStats(): void {
    this.host.showTextStats(this.textStatistics());
  }

  openExportDialog(): void {
    const host = this.host;
    const spread = groupIntoSpreads(host.pages.length).find((indices) => indices.includes(host.activePageIndex)) ?? [];
    const numbering = pageNumberingOf(host.documentState);
    host.showExportDialog({
      documentTitle: host.documentTitle,
      pageCount: host.pages.length,
      spreadLabels: spread.map((index) => pageLabel(index, numbering, this.pageNumber(index))),
      preflightStatus: host.statusBar.getPreflightStatus(),
      preflightReport: host.preflightReport() as never,
    });
  }

  async runExport(options: ExportOptions): Promise<void> {
    const host = this.host;
    const bridge = host.bridge;
    if (!bridge.has("renderPdf")) {
      showToast(t("toastExportSimulated"));
      return;
    }
    let busy = false;
    try {
      const outputPath = await this.exportPath(options.fileName);
      if (!outputPath) return;
      showToast(t("toastExporting"));
      host.copyStoryIntoDocument();
      if (host.documentTitle) host.documentState.title = host.documentTitle;
      const document = host.exportDocument();
      console.log("[VMR] Exporting real document to PDF:", host.documentTitle, options);
      host.statusBar.setBusy(true, t("statusBusyExport"));
      busy = true;
      const payload: Record<string, unknown> = { document, outputPath, options: { ...options, fileName: host.fileNameOf(outputPath) } };
      if (host.currentFilePath) payload["assetsFrom"] = host.currentFilePath;
      await bridge.renderPdf(payload);
      showToast(t("toastExportDone"));
    } catch (error) {
      showToast(tf("toastExportError", { error: error instanceof Error ? error.message : String(error) }), true);
    } finally {
      if (busy) host.statusBar.setBusy(false);
    }
  }

  /** Where the export goes: a bare name lands in the projects folder; without one the user chooses. */
  private async exportPath(fileName: string): Promise<string | null> {
    if (!isBareName(fileName)) return fileName;
    const host = this.host;
    let folder: string | null = null;
    try {
      folder = await host.projectsFolder();
    } catch (error) {
      console.warn("[VMR] Failed to resolve projects dir for export:", error);
    }
    if (folder) return host.joinFolder(folder, fileName);
    if (!host.bridge.has("showSaveDialog")) return null;
    const chosen = await host.bridge.showSaveDialog({ defaultPath: fileName, filters: [{ name: "PDF", extensions: ["pdf"] }] });
    return typeof chosen === "string" && chosen !== "" ? chosen : null;
  }
}
