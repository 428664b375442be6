// The announcement of one major version with its highlights.
import { OverlayDialog } from "../dialogs/dialogParts.ts";
import { getI18n, t } from "../i18n/i18n.ts";
import { button, el, icon, iconButton } from "../ui/kit.ts";
import type { ChangelogEntry, ChangelogHighlight } from "./changelog.ts";
import { createVersionBadge, localText } from "./changelogCard.ts";
import { UpdatesStateManager } from "./updatesState.ts";

export interface MajorUpdateCallbacks {
  onClose?: () => void;
  onExploreAll?: () => void;
}

// The cards of an entry: its highlights, or else its first four changes.
export function showcaseCards(entry: ChangelogEntry): ChangelogHighlight[] {
  if (entry.highlights.length > 0) return entry.highlights;
  return entry.changes.slice(0, 4).map((c) => ({
    id: c.category,
    title: c.tag ?? { he: "עדכון מרכזי", en: "Highlight" },
    description: c.text,
    icon: "sparkle",
  }));
}

export class MajorUpdateModal {
  private readonly dialog: OverlayDialog;
  private entry: ChangelogEntry | undefined;
  private dontShowAgain = false;

  constructor(private readonly callbacks: MajorUpdateCallbacks = {}, private readonly manager: UpdatesStateManager = UpdatesStateManager.getInstance()) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-major-overlay", () => this.hide(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  isOpen(): boolean {
    return this.dialog.isOpen();
  }

  show(version?: string): void {
    const entry = (version ? this.manager.getEntry(version) : undefined) ?? this.manager.getLatestMajorEntry() ?? this.manager.getLatestEntry();
    if (!entry) return;
    this.entry = entry;
    this.dontShowAgain = false;
    this.dialog.open();
  }

  hide(): void {
    if (!this.dialog.isOpen()) return;
    const entry = this.entry;
    if (entry) {
      if (this.dontShowAgain) this.manager.dismissMajorPrompt(entry.version);
      else this.manager.markVersionAsSeen(entry.version);
    }
    this.dialog.close();
    this.callbacks.onClose?.();
  }

  createShowcaseCard(card: ChangelogHighlight, language: string = getI18n().getLanguage()): HTMLElement {
    const root = el("div", "vmr-major-card", { "data-card": card.id });
    const head = el("div", "vmr-major-card-head");
    const title = el("h4", undefined, undefined, localText(card.title, language));
    head.append(icon(card.icon || "sparkle", 20), title);
    if (card.badge) head.append(el("span", "vmr-badge vmr-badge-card", undefined, localText(card.badge, language)));
    root.append(head, el("p", undefined, undefined, localText(card.description, language)));
    return root;
  }

  private draw(overlay: HTMLElement): void {
    const entry = this.entry;
    if (!entry) return;
    const language = getI18n().getLanguage();
    const dialog = el("div", "vmr-dialog vmr-major-dialog", { role: "dialog", "aria-modal": "true", "aria-label": t("whatsNewMajorTitle") });
    const head = el("div", "vmr-dialog-head");
    const titles = el("div", "vmr-dialog-head-text");
    const heading = el("h2", undefined, { "data-modal-title": true }, t("whatsNewMajorTitle"));
    titles.append(heading, el("p", undefined, undefined, t("whatsNewMajorSubtitle")));
    head.append(icon("sparkle", 24), titles, createVersionBadge(entry.importance, entry.badge), iconButton("close", t("aboutClose"), () => this.hide(), { attrs: { "data-focus-key": "close" } }));

    const body = el("div", "vmr-dialog-body");
    const banner = el("div", "vmr-major-banner");
    banner.append(el("span", "vmr-major-version", { dir: "ltr" }, `v${entry.version}`), el("h3", undefined, undefined, localText(entry.title, language)), el("p", undefined, undefined, localText(entry.summary, language)));
    const grid = el("div", "vmr-major-grid");
    grid.append(...showcaseCards(entry).map((card) => this.createShowcaseCard(card, language)));
    body.append(banner, grid);

    const foot = el("div", "vmr-dialog-foot");
    const label = el("label", "vmr-checkbox-row");
    const box = el("input", undefined, { type: "checkbox", "data-focus-key": "dont-show" });
    box.checked = this.dontShowAgain;
    box.addEventListener("change", () => {
      this.dontShowAgain = box.checked;
    });
    label.append(box, el("span", undefined, undefined, t("whatsNewDontShowAgain")));
    foot.append(
      label,
      el("div", "vmr-spacer"),
      button(t("whatsNewExploreAll"), { icon: "pages", attrs: { "data-focus-key": "explore" }, onClick: () => this.exploreAll() }),
      button(t("whatsNewGotIt"), { className: "vmr-btn vmr-btn-primary", attrs: { "data-focus-key": "got-it" }, onClick: () => this.hide() }),
    );
    dialog.append(head, body, foot);
    overlay.append(dialog);
  }

  private exploreAll(): void {
    this.hide();
    this.callbacks.onExploreAll?.();
  }
}
