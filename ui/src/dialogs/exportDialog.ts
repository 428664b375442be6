// The print export's options and its print check. The dialog keeps the user's
// choices between openings and hands a copy of them to `onExport`.
import { getHostBridge } from "../host/getHostBridge.ts";
import { t, tf } from "../i18n/i18n.ts";
import { button, el, icon, selectField, switchRow } from "../ui/kit.ts";
import { dialogHead, OverlayDialog } from "./dialogParts.ts";
import { checkSummary, checkTitle, fontRowNotes, hasMissingGlyphs, type PrintCheckReport, type ReportCheck } from "./printCheckRows.ts";

export type ExportFormat = "pdfx1a" | "pdfx4" | "pdf";
export type ExportRange = "all" | "spread" | "range";
export type ColorProfile = "fogra39" | "fogra51" | "iso-coated-v2" | "gracol" | "swop";

export interface ExportOptions {
  format: ExportFormat;
  range: ExportRange;
  fromPage: number;
  toPage: number;
  bleed: boolean;
  cropMarks: boolean;
  registrationMarks: boolean;
  colorProfile: ColorProfile;
  fileName: string;
}

export type PreflightCheck = ReportCheck;

export interface ExportContext {
  documentTitle: string;
  pageCount: number;
  spreadLabels: string[];
  preflightStatus: "clean" | "warning" | "error";
  preflightReport?: PrintCheckReport | null;
}

// The host's PDF renderer writes the whole document whatever range it is
// given, so offering a part of it would promise what the file will not hold.
// The range choices stay built, shown disabled, until the renderer reads them.
export const RENDERER_HONOURS_RANGE = false;

export const DEFAULT_EXPORT_OPTIONS: Readonly<ExportOptions> = {
  format: "pdfx1a",
  range: "all",
  fromPage: 1,
  toPage: 1,
  bleed: true,
  cropMarks: true,
  registrationMarks: false,
  colorProfile: "fogra39",
  fileName: "",
};

const FORMATS: ReadonlyArray<{ id: ExportFormat; code: string; title: string; desc: string; recommended?: boolean }> = [
  { id: "pdfx1a", code: "PDF/X-1a", title: "exportX1aTitle", desc: "exportX1aDesc", recommended: true },
  { id: "pdfx4", code: "PDF/X-4", title: "exportX4Title", desc: "exportX4Desc" },
  { id: "pdf", code: "PDF", title: "exportScreenTitle", desc: "exportScreenDesc" },
];

const PROFILES: ReadonlyArray<[ColorProfile, string]> = [
  ["fogra39", "exportProfileFogra39"],
  ["fogra51", "exportProfileFogra51"],
  ["iso-coated-v2", "exportProfileIsoCoated"],
  ["gracol", "exportProfileGracol"],
  ["swop", "exportProfileSwop"],
];

export function defaultExportFileName(title: string): string {
  const base = title
    .replace(/\.vmr$/i, "")
    .replace(/[\\/:*?"<>|]/g, "")
    .replace(/[\s\u2013\u2014-]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return `${base === "" ? "Velmora" : base}.pdf`;
}

// A typed page number within 1..page count; anything but a number gives 1.
export function clampPage(value: unknown, pageCount: number): number {
  const n = typeof value === "number" ? value : Number.parseInt(String(value), 10);
  const max = Math.max(1, Math.floor(pageCount) || 1);
  if (!Number.isFinite(n)) return 1;
  return Math.min(max, Math.max(1, Math.trunc(n)));
}

// A from-page above the to-page raises the to-page, and a to-page below the
// from-page lowers the from-page.
export function setRangeEnd(options: Pick<ExportOptions, "fromPage" | "toPage">, end: "from" | "to", value: unknown, pageCount: number): { fromPage: number; toPage: number } {
  const page = clampPage(value, pageCount);
  if (end === "from") return { fromPage: page, toPage: Math.max(page, options.toPage) };
  return { fromPage: Math.min(page, options.fromPage), toPage: page };
}

export function exportFileName(typed: string, title: string): string {
  const name = typed.trim() === "" ? defaultExportFileName(title) : typed.trim();
  return /\.pdf$/i.test(name) ? name : `${name}.pdf`;
}

type CheckState = "clean" | "warning" | "error";

const STATUS_BADGES: Readonly<Record<CheckState, readonly [key: string, className: string]>> = {
  clean: ["inspReadyForPrint", "vmr-badge-success"],
  warning: ["exportCheckWarnings", "vmr-badge-warning"],
  error: ["exportCheckErrors", "vmr-badge-error"],
};

export function reportStatus(report: ExportContext["preflightReport"], fallback: CheckState): CheckState {
  if (!report) return fallback;
  if (report.overall_status === "Fail") return "error";
  if (report.overall_status === "Warning" || hasMissingGlyphs(report)) return "warning";
  return "clean";
}

function checkIcon(status: unknown): HTMLElement {
  const [name, cls] = status === "Fail" || status === "error" ? ["close", "vmr-err"] : status === "Warning" || status === "warning" ? ["warning", "vmr-warn"] : ["check", "vmr-ok"];
  const holder = el("span", cls);
  holder.append(icon(name, 14));
  return holder;
}

export function previewPage(rightHand: boolean): HTMLElement {
  const page = el("div", "vmr-page-art vmr-page-art-flat", { "aria-hidden": "true" });
  page.style.cssText = "width:96px;height:136px;position:relative;box-shadow:none";
  const mark = (top: number, width: number, height: number, side: "right" | "left", kind: string): HTMLElement => {
    const m = el("i", kind);
    m.style.cssText = `position:absolute;top:${top}%;${side}:10%;width:${width}%;${height > 0 ? `height:${height}%;` : ""}`;
    return m;
  };
  page.append(mark(8, 80, 0, "right", "tr"), mark(18, 80, 68, "right", "tg2"), mark(90, 25, 0, rightHand ? "right" : "left", "tr"));
  return page;
}

export class ExportDialog {
  private readonly dialog: OverlayDialog;
  private options: ExportOptions = { ...DEFAULT_EXPORT_OPTIONS };
  private context: ExportContext | null = null;

  constructor(private readonly onExport: (options: ExportOptions) => void) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-export-overlay", () => this.hide(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  show(context: ExportContext): void {
    const newTitle = this.context === null || this.context.documentTitle !== context.documentTitle;
    if (newTitle || this.options.fileName === "") this.options.fileName = defaultExportFileName(context.documentTitle);
    const pages = Math.max(1, Math.floor(context.pageCount) || 1);
    this.options.fromPage = clampPage(this.options.fromPage, pages);
    this.options.toPage = newTitle ? pages : clampPage(this.options.toPage, pages);
    if (!RENDERER_HONOURS_RANGE) this.options.range = "all";
    this.context = context;
    this.dialog.open();
  }

  hide(): void {
    this.dialog.close();
  }

  render(): void {
    if (this.dialog.isOpen()) this.dialog.render();
  }

  private update(change: Partial<ExportOptions>): void {
    Object.assign(this.options, change);
    this.render();
  }

  private draw(overlay: HTMLElement): void {
    const context = this.context ?? { documentTitle: "", pageCount: 1, spreadLabels: [], preflightStatus: "clean" as const };
    const o = this.options;
    const card = el("div", "vmr-dialog vmr-export-card");
    card.style.cssText = "width:920px;height:700px";
    const title = context.documentTitle.replace(/\.vmr$/i, "");
    card.append(dialogHead(t("exportTitle"), tf("exportSubtitle", { doc: title, n: context.pageCount }), t("aboutClose"), () => this.hide()));

    const main = el("div", "vmr-dialog-body");
    main.style.cssText = "display:flex;padding:0";
    main.append(this.side(context), this.form(context, o));
    card.append(main, this.foot(context));
    overlay.append(card);
  }

  private form(context: ExportContext, o: ExportOptions): HTMLElement {
    const form = el("div", "vmr-export-form");
    const formats = el("div", undefined, { role: "radiogroup", "aria-label": t("exportFormat") });
    formats.style.cssText = "display:flex;flex-direction:column;gap:8px";
    for (const f of FORMATS) {
      const cardButton = el("button", "vmr-radio-card", { type: "button", role: "radio", "aria-checked": o.format === f.id ? "true" : "false", "data-format": f.id, "data-focus-key": `format-${f.id}` });
      const text = el("span");
      const line = el("span", "vmr-format-title");
      line.append(el("b", undefined, undefined, f.code), document.createTextNode(` · ${t(f.title)}`));
      text.append(line);
      if (f.recommended) text.append(el("span", "vmr-badge vmr-badge-info", undefined, t("exportRecommended")));
      text.append(el("span", "vmr-dialog-note", { style: "display:block" }, t(f.desc)));
      cardButton.append(el("span", "vmr-radio-dot"), text);
      cardButton.addEventListener("click", () => this.update({ format: f.id }));
      formats.append(cardButton);
    }
    form.append(section(t("exportFormat"), formats));

    const pages = el("div");
    const choices: ReadonlyArray<[ExportRange, string]> = [["all", "exportAllPages"], ["spread", "exportCurrentSpread"], ["range", "exportRange"]];
    const seg = el("div", "vmr-seg", { role: "group", "aria-label": t("exportPages") });
    for (const [id, key] of choices) {
      const b = el("button", "vmr-seg-btn", { type: "button", "aria-pressed": o.range === id ? "true" : "false", "data-range": id, "data-focus-key": `range-${id}`, disabled: !RENDERER_HONOURS_RANGE && id !== "all" }, t(key));
      b.addEventListener("click", () => this.update({ range: RENDERER_HONOURS_RANGE ? id : "all" }));
      seg.append(b);
    }
    pages.append(seg);
    if (o.range === "range") {
      const row = el("div", "vmr-card-row");
      for (const [end, key] of [["from", "exportRangeFrom"], ["to", "exportRangeTo"]] as const) {
        const label = el("label", undefined, undefined, t(key));
        const input = el("input", "vmr-input", { type: "number", min: 1, max: context.pageCount, value: end === "from" ? o.fromPage : o.toPage, "data-range-end": end, "data-focus-key": `range-${end}` });
        input.style.width = "72px";
        input.addEventListener("change", () => this.update(setRangeEnd(o, end, input.value, context.pageCount)));
        label.append(input);
        row.append(label);
      }
      pages.append(row);
    } else {
      const note = o.range === "all" ? tf("welcomePagesCount", { n: context.pageCount }) : context.spreadLabels.join(" – ");
      pages.append(el("p", "vmr-dialog-note", undefined, note));
    }
    form.append(section(t("exportPages"), pages));

    const marks = el("div");
    marks.append(
      switchRow(t("exportBleed"), o.bleed, (v) => this.update({ bleed: v }), { focusKey: "bleed" }),
      switchRow(t("exportCropMarks"), o.cropMarks, (v) => this.update({ cropMarks: v }), { focusKey: "crop" }),
      switchRow(t("exportRegMarks"), o.registrationMarks, (v) => this.update({ registrationMarks: v }), { focusKey: "reg" }),
    );
    form.append(section(t("exportMarks"), marks));
    const profile = selectField(
      t("exportProfile"),
      PROFILES.map(([value, key]) => ({ value, label: t(key) })),
      o.colorProfile,
      (value) => this.update({ colorProfile: value as ColorProfile }),
      { disabled: o.format === "pdf", "data-focus-key": "profile", "data-export-profile": true },
    );
    form.append(section(t("exportProfile"), profile));
    return form;
  }

  private side(context: ExportContext): HTMLElement {
    const side = el("div", "vmr-export-side");
    const labels = context.spreadLabels.join(" – ");
    const preview = el("div", "vmr-export-preview", { role: "img", "aria-label": `${t("exportPreview")}: ${labels}`, dir: "rtl" });
    if (context.spreadLabels.length >= 2) preview.append(previewPage(true), previewPage(false));
    else preview.append(previewPage(false));
    side.append(preview, el("p", "vmr-dialog-note", undefined, labels));

    const status = reportStatus(context.preflightReport, context.preflightStatus);
    const check = el("div", "vmr-export-check", { "aria-label": t("exportCheckAria") });
    const head = el("div", "vmr-card-row");
    const badge = STATUS_BADGES[status];
    head.append(el("h3", undefined, undefined, t("exportCheckTitle")), el("span", `vmr-badge ${badge[1]}`, { "data-check-badge": status }, t(badge[0])));
    check.append(head);
    const checks = Array.isArray(context.preflightReport?.checks) ? (context.preflightReport!.checks as PreflightCheck[]) : [];
    const list = el("ul", "vmr-export-check-list");
    if (checks.length > 0) {
      for (const c of checks) {
        const item = el("li", "vmr-card-row", typeof c.id === "string" ? { "data-check-id": c.id } : undefined);
        const text = el("span");
        text.append(el("b", undefined, { dir: "auto" }, checkTitle(c)), el("span", "vmr-dialog-note", { dir: "auto", style: "display:block" }, checkSummary(c)));
        if (c.id === "fonts")
          for (const note of fontRowNotes(context.preflightReport)) text.append(el("span", "vmr-dialog-note", { dir: "auto", style: "display:block", "data-check-note": "" }, note));
        item.append(checkIcon(c.status), text);
        list.append(item);
      }
    } else {
      for (const key of ["exportCheckK", "exportCheckFonts", "exportCheckOverset", "exportCheckImages"]) {
        const item = el("li", "vmr-card-row");
        item.append(checkIcon(status), el("span", undefined, undefined, t(key)));
        list.append(item);
      }
    }
    check.append(list);
    side.append(check);
    return side;
  }

  private foot(context: ExportContext): HTMLElement {
    const foot = el("div", "vmr-dialog-foot");
    const label = el("label", undefined, { for: "vmr-export-name" }, t("exportFileName"));
    const input = el("input", "vmr-input", { id: "vmr-export-name", type: "text", spellcheck: "false", value: this.options.fileName, "data-focus-key": "file-name" });
    input.style.width = "240px";
    input.addEventListener("input", () => {
      this.options.fileName = input.value;
    });
    const browse = button(t("exportBrowse"), { attrs: { title: t("exportChooseLocation"), "data-action": "export-browse" }, onClick: () => void this.browse(context) });
    const spacer = el("span");
    spacer.style.flex = "1";
    foot.append(
      label,
      input,
      browse,
      spacer,
      button(t("exportCancel"), { attrs: { "data-action": "export-cancel" }, onClick: () => this.hide() }),
      button(t("exportGo"), { className: "vmr-btn vmr-btn-primary", attrs: { "data-action": "export-go", "data-autofocus": true }, onClick: () => this.submit(context) }),
    );
    return foot;
  }

  private async browse(context: ExportContext): Promise<void> {
    const bridge = getHostBridge();
    if (!bridge.has("showSaveDialog")) return;
    try {
      const chosen = await bridge.showSaveDialog({
        defaultPath: this.options.fileName.trim() || defaultExportFileName(context.documentTitle),
        filters: [{ name: "PDF Document", extensions: ["pdf"] }],
      });
      if (typeof chosen === "string" && chosen !== "") this.update({ fileName: chosen });
    } catch (error) {
      console.warn("[VMR] Save dialog failed:", error);
    }
  }

  private submit(context: ExportContext): void {
    const o = this.options;
    o.fileName = exportFileName(o.fileName, context.documentTitle);
    if (o.fromPage > o.toPage) [o.fromPage, o.toPage] = [o.toPage, o.fromPage];
    if (!RENDERER_HONOURS_RANGE) o.range = "all";
    this.hide();
    this.onExport({ ...o });
  }
}

function section(title: string, body: HTMLElement): HTMLElement {
  const s = el("section", "vmr-group");
  s.append(el("h3", undefined, undefined, title), body);
  return s;
}
