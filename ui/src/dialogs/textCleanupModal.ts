// The text clean-up wizard: the options of the clean-up, a live count of what
// they would change in the chosen scope, and Apply. The dialog keeps the
// user's choices between openings and hands a copy of them to `onApply`; the
// caller cleans the story (see `cleanStoryInEditor`).
import {
  analyzeParagraphs,
  cleanupParagraphs,
  DEFAULT_CLEANUP_OPTIONS,
  DIBUR_DELIMITERS,
  type CleanupOptions,
  type CleanupStats,
  type DiburDelimiter,
} from "../document/hebrew/cleanup.ts";
import type { StoryParagraph } from "../document/types.ts";
import { t, tf } from "../i18n/i18n.ts";
import { button, el, selectField, switchRow } from "../ui/kit.ts";
import { dialogHead, OverlayDialog } from "./dialogParts.ts";

export type CleanupScope = CleanupOptions["scope"];

export interface TextCleanupContext {
  activeFlowId: string;
  activeFlowDisplayName: string;
  getParagraphs: (scope: CleanupScope) => readonly StoryParagraph[];
}

type Switch = "cleanDoubleSpaces" | "cleanSpacesBeforePunct" | "ensureSpaceAfterPunct" | "normalizeQuotesAndGeresh" | "collapseEmptyParagraphs";

const SWITCHES: ReadonlyArray<[Switch, string]> = [
  ["cleanDoubleSpaces", "textCleanupDoubleSpaces"],
  ["cleanSpacesBeforePunct", "textCleanupSpacesBeforePunct"],
  ["ensureSpaceAfterPunct", "textCleanupSpacesAfterPunct"],
  ["normalizeQuotesAndGeresh", "textCleanupQuotes"],
  ["collapseEmptyParagraphs", "textCleanupEmptyParagraphs"],
];

const SCOPES: ReadonlyArray<[CleanupScope, string]> = [
  ["activeFlow", "textCleanupScopeActive"],
  ["allFlows", "textCleanupScopeAll"],
];

const DELIMITER_LABELS: Readonly<Record<DiburDelimiter, string>> = {
  any: "textCleanupDelimAny",
  period: "textCleanupDelimPeriod",
  colon: "textCleanupDelimColon",
  dash: "textCleanupDelimDash",
};

/** The summary line of a preview's counts. */
export function cleanupSummary(stats: CleanupStats): string {
  if (stats.totalModifications === 0) return t("textCleanupSummaryZero");
  const text = tf("textCleanupSummary", { count: stats.totalModifications });
  const quotes = stats.quotesConverted + stats.gereshConverted;
  if (stats.doubleSpacesFixed === 0 && quotes === 0 && stats.diburHaMatchilBolded === 0) return text;
  const parts = [
    `${t("textCleanupDoubleSpaces")}: ${stats.doubleSpacesFixed}`,
    `${t("textCleanupQuotes")}: ${quotes}`,
    `${t("textCleanupDiburTitle")}: ${stats.diburHaMatchilBolded}`,
  ];
  return `${text} (${parts.join(", ")})`;
}

export class TextCleanupModal {
  private readonly dialog: OverlayDialog;
  private readonly options: CleanupOptions = { ...DEFAULT_CLEANUP_OPTIONS };
  private context: TextCleanupContext | undefined;

  constructor(
    private readonly onApply: (options: CleanupOptions) => void,
    private readonly onClose: () => void,
  ) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-cleanup-overlay", () => this.hide(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  isOpen(): boolean {
    return this.dialog.isOpen();
  }

  show(context: TextCleanupContext): void {
    this.context = context;
    this.dialog.open();
  }

  hide(): void {
    if (!this.dialog.isOpen()) return;
    this.dialog.close();
    this.onClose();
  }

  private update(change: Partial<CleanupOptions>): void {
    Object.assign(this.options, change);
    this.dialog.render();
  }

  private apply(): void {
    this.onApply({ ...this.options });
    this.hide();
  }

  private draw(overlay: HTMLElement): void {
    const o = this.options;
    const card = el("div", "vmr-dialog vmr-cleanup-card");
    card.style.cssText = "width:520px;max-height:90vh";
    card.append(dialogHead(t("textCleanupTitle"), t("textCleanupSubtitle"), t("textCleanupCancel"), () => this.hide()));

    const body = el("div", "vmr-dialog-body");
    body.append(this.scope());
    for (const [option, key] of SWITCHES) {
      body.append(switchRow(t(key), o[option], (value) => this.update({ [option]: value }), { focusKey: option }));
    }
    body.append(
      switchRow(t("textCleanupDiburTitle"), o.boldDiburHaMatchil, (value) => this.update({ boldDiburHaMatchil: value }), {
        description: t("textCleanupDiburDesc"),
        focusKey: "boldDiburHaMatchil",
      }),
    );
    if (o.boldDiburHaMatchil) {
      const label = el("label", "vmr-cleanup-delimiter", undefined, t("textCleanupDelimiter"));
      label.append(
        selectField(
          t("textCleanupDelimiter"),
          DIBUR_DELIMITERS.map((value) => ({ value, label: t(DELIMITER_LABELS[value]) })),
          o.diburDelimiter,
          (value) => this.update({ diburDelimiter: value as DiburDelimiter }),
          { "data-focus-key": "diburDelimiter", "data-cleanup-delimiter": true },
        ),
      );
      body.append(label);
    }
    const paragraphs = this.context?.getParagraphs(o.scope) ?? [];
    body.append(el("p", "vmr-cleanup-summary", { role: "status", "aria-live": "polite", "data-cleanup-summary": true }, cleanupSummary(analyzeParagraphs(paragraphs, o))));

    const foot = el("div", "vmr-dialog-foot");
    foot.append(
      button(t("textCleanupCancel"), { attrs: { "data-action": "cleanup-cancel" }, onClick: () => this.hide() }),
      button(t("textCleanupApply"), { className: "vmr-btn vmr-btn-primary", icon: "sparkle", attrs: { "data-action": "cleanup-apply" }, onClick: () => this.apply() }),
    );
    card.append(body, foot);
    overlay.append(card);
  }

  private scope(): HTMLElement {
    const group = el("div", "vmr-cleanup-scope", { role: "radiogroup", "aria-label": t("textCleanupScope") });
    for (const [scope, key] of SCOPES) {
      const label = scope === "activeFlow" ? `${t(key)} (${this.context?.activeFlowDisplayName ?? ""})` : t(key);
      const radio = el("button", "vmr-radio-card", {
        type: "button",
        role: "radio",
        "aria-checked": this.options.scope === scope ? "true" : "false",
        "data-cleanup-scope": scope,
        "data-focus-key": `scope-${scope}`,
      });
      radio.append(el("span", "vmr-radio-dot"), el("span", undefined, undefined, label));
      radio.addEventListener("click", () => this.update({ scope }));
      group.append(radio);
    }
    return group;
  }
}

/** What `cleanStoryInEditor` needs of the story editor. */
export interface CleanableEditor {
  getStory(force?: boolean): StoryParagraph[];
  loadStory(paragraphs: readonly StoryParagraph[], clearHistory?: boolean): void;
  executeTransaction(description: string, change: () => void): void;
}

/**
 * Cleans the editor's story as one editor transaction, so one undo brings the
 * story back, and answers the counts. A clean-up that leaves the story as it
 * was records no step.
 */
export function cleanStoryInEditor(editor: CleanableEditor, options: Partial<CleanupOptions>): CleanupStats {
  const story = editor.getStory(true);
  const { paragraphs, stats } = cleanupParagraphs(story, options);
  if (JSON.stringify(paragraphs) !== JSON.stringify(story)) editor.executeTransaction(t("textCleanupTitle"), () => editor.loadStory(paragraphs, false));
  return stats;
}
