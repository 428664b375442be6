// The strip along the bottom of the workbench: page, word count, active flow,
// a busy indicator, the line-breaking rules, the print check, the zoom and the
// export button. It keeps only what it shows; clicks go to the controller.
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { el, icon } from "./kit.ts";

export type PreflightStatus = "clean" | "warning" | "error";

export interface StatusStats {
  pageLabel: string;
  zoom: number;
  wordCount: number;
  activeFlow: string;
  preflightStatus: PreflightStatus;
}

export interface StatusBarCallbacks {
  onZoomChange(percent: number): void;
  onPreflightClick(): void;
  onWordCountClick(): void;
  onPageClick(): void;
  onExportPdf?(): void;
}

export const ZOOM_CHOICES: readonly number[] = [50, 75, 100, 125, 150, 200];

// The drop-down's values for a zoom: the choices, and a zoom that is not one
// of them placed before the first larger choice (at the end when none is).
export function zoomOptionValues(zoom: number): number[] {
  const values = [...ZOOM_CHOICES];
  if (!Number.isFinite(zoom) || values.includes(zoom)) return values;
  const at = values.findIndex((value) => value > zoom);
  values.splice(at < 0 ? values.length : at, 0, zoom);
  return values;
}

const PREFLIGHT_VIEW: Readonly<Record<PreflightStatus, { className: string; key: string }>> = {
  clean: { className: "vmr-status-ok", key: "statusPreflightClean" },
  warning: { className: "vmr-status-warn", key: "statusPreflightWarnings" },
  error: { className: "vmr-status-err", key: "statusPreflightErrors" },
};

export class StatusBar {
  readonly element: HTMLElement;
  private readonly callbacks: StatusBarCallbacks;
  private stats: StatusStats = { pageLabel: "", zoom: 100, wordCount: 0, activeFlow: "", preflightStatus: "clean" };
  private busyText = t("statusBusy");
  private temporaryTimer: ReturnType<typeof setTimeout> | null = null;
  private parts!: {
    pageLabel: HTMLElement;
    words: HTMLElement;
    flow: HTMLElement;
    busy: HTMLElement;
    busyText: HTMLElement;
    preflight: HTMLButtonElement;
    preflightText: HTMLElement;
    zoom: HTMLSelectElement;
  };

  constructor(callbacks: StatusBarCallbacks) {
    this.callbacks = callbacks;
    this.element = el("footer", "vmr-status-bar", { role: "status" });
    getI18n().onChange(() => this.build());
    this.build();
  }

  updateStats(partial: Partial<StatusStats>): void {
    for (const name of Object.keys(this.stats) as Array<keyof StatusStats>) {
      if (partial[name] !== undefined) (this.stats as unknown as Record<string, unknown>)[name] = partial[name];
    }
    this.refresh();
  }

  getPreflightStatus(): PreflightStatus {
    return this.stats.preflightStatus;
  }

  setBusy(busy: boolean, text?: string): void {
    this.cancelTemporary();
    if (text !== undefined) this.setBusyText(text);
    this.parts.busy.hidden = !busy;
  }

  setTemporaryStatus(text: string, durationMs = 2000): void {
    this.cancelTemporary();
    this.setBusyText(text);
    this.parts.busy.hidden = false;
    this.temporaryTimer = setTimeout(() => {
      this.temporaryTimer = null;
      this.parts.busy.hidden = true;
    }, durationMs);
  }

  private setBusyText(text: string): void {
    this.busyText = text;
    this.parts.busyText.textContent = text;
  }

  private cancelTemporary(): void {
    if (this.temporaryTimer !== null) clearTimeout(this.temporaryTimer);
    this.temporaryTimer = null;
  }

  private build(): void {
    this.cancelTemporary();
    this.busyText = t("statusBusy");
    const bar = this.element;
    bar.setAttribute("dir", getI18n().getDirection());

    const page = el("button", "vmr-status-btn", { type: "button", title: tf("structurePageLabel", { g: this.stats.pageLabel }) });
    const pageLabel = el("span");
    page.append(icon("pages", 14), pageLabel);
    page.addEventListener("click", () => this.callbacks.onPageClick());

    const wordsButton = el("button", "vmr-status-btn", { type: "button", title: t("statusWordsTooltip") });
    const words = el("span");
    wordsButton.append(words);
    wordsButton.addEventListener("click", () => this.callbacks.onWordCountClick());

    const flowItem = el("span", "vmr-status-flow", undefined, `${t("statusActiveFlow")}: `);
    const flow = el("span", "vmr-status-flow-name");
    flowItem.append(flow);

    const busy = el("span", "vmr-status-btn vmr-status-busy", { hidden: true });
    const busyText = el("span", "vmr-status-busy-text", undefined, this.busyText);
    busy.append(el("span", "vmr-spinner", { "aria-hidden": "true" }), busyText);

    const preflight = el("button", "vmr-status-btn", { type: "button" });
    const preflightText = el("span");
    preflight.append(el("span", "vmr-dot", { "aria-hidden": "true" }), preflightText);
    preflight.addEventListener("click", () => this.callbacks.onPreflightClick());

    const zoom = el("select", "vmr-status-btn", { "aria-label": t("statusZoom"), title: t("statusZoom") });
    zoom.addEventListener("change", () => {
      const value = Number.parseInt(zoom.value, 10);
      if (!Number.isFinite(value)) return;
      this.stats.zoom = value;
      this.callbacks.onZoomChange(value);
    });

    bar.replaceChildren(
      page,
      wordsButton,
      flowItem,
      el("span", "vmr-status-gap"),
      busy,
      el("span", "vmr-status-rules", undefined, t("statusJustificationRules")),
      preflight,
      zoom,
    );
    if (this.callbacks.onExportPdf) {
      const onExport = this.callbacks.onExportPdf.bind(this.callbacks);
      const exportButton = el("button", "vmr-btn vmr-btn-primary vmr-btn-sm vmr-status-export-btn", {
        type: "button",
        "aria-keyshortcuts": "Control+E",
        title: `${t("topBarExportPdf")} (Ctrl+E)`,
      });
      exportButton.append(icon("export", 14), el("span", undefined, undefined, t("topBarExportPdf")));
      exportButton.addEventListener("click", () => onExport());
      bar.append(exportButton);
    }
    this.parts = { pageLabel, words, flow, busy, busyText, preflight, preflightText, zoom };
    this.refresh();
  }

  private refresh(): void {
    const { pageLabel, words, flow, preflight, preflightText, zoom } = this.parts;
    pageLabel.textContent = this.stats.pageLabel;
    // The page's tooltip follows the label, which is given again in a new language.
    pageLabel.parentElement?.setAttribute("title", tf("structurePageLabel", { g: this.stats.pageLabel }));
    words.textContent = `${this.stats.wordCount.toLocaleString()} ${t("statusWords")}`;
    words.title = t("statusTextLength");
    flow.textContent = this.stats.activeFlow;
    const view = PREFLIGHT_VIEW[this.stats.preflightStatus] ?? PREFLIGHT_VIEW.error;
    preflight.className = `vmr-status-btn ${view.className}`;
    preflightText.textContent = t(view.key);
    this.refreshZoom(zoom);
  }

  private refreshZoom(select: HTMLSelectElement): void {
    const values = zoomOptionValues(this.stats.zoom).map(String);
    const current = Array.from(select.options, (option) => option.value);
    if (values.join(",") !== current.join(",")) {
      select.replaceChildren(...values.map((value) => el("option", undefined, { value }, `${value}%`)));
    }
    select.value = String(this.stats.zoom);
  }
}
