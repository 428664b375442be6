// The searchable list of every released version. Typing or choosing a chip
// refills only the list, so the search field keeps its focus.
import { OverlayDialog } from "../dialogs/dialogParts.ts";
import { getI18n, t } from "../i18n/i18n.ts";
import { button, el, icon, iconButton } from "../ui/kit.ts";
import { ChangelogEntryCard } from "./changelogCard.ts";
import { UpdatesStateManager, type FilterOptions } from "./updatesState.ts";

export interface DrawerCallbacks {
  onClose?: () => void;
  onCheckUpdates?: () => void;
  onOpenSettings?: () => void;
}

export const FILTER_CHIPS: ReadonlyArray<readonly [id: string, labelKey: string, importance: string, category: string]> = [
  ["all", "whatsNewFilterAll", "all", "all"],
  ["major", "whatsNewFilterMajor", "major", "all"],
  ["improvements", "whatsNewFilterMinor", "all", "improvements"],
  ["fixes", "whatsNewFilterFixes", "all", "fixes"],
  ["typography", "whatsNewFilterTypography", "all", "typography"],
];

export class UpdatesDrawer {
  private readonly dialog: OverlayDialog;
  private readonly options: Required<FilterOptions> = { importance: "all", category: "all", searchQuery: "" };
  private list: HTMLElement | null = null;
  private chips: HTMLButtonElement[] = [];
  // The cards of this rendering by version: a refill puts the matching ones
  // back rather than building them again, which keeps each key typed cheap
  // with a long changelog. A new rendering (opening, a language change) starts afresh.
  private cards = new Map<string, ChangelogEntryCard>();

  constructor(private readonly callbacks: DrawerCallbacks = {}, private readonly manager: UpdatesStateManager = UpdatesStateManager.getInstance()) {
    this.dialog = new OverlayDialog("vmr-overlay vmr-updates-overlay", () => this.hide(), (overlay) => this.draw(overlay), { closeOnBackdrop: true });
  }

  get element(): HTMLElement {
    return this.dialog.overlay;
  }

  isOpen(): boolean {
    return this.dialog.isOpen();
  }

  show(version?: string): void {
    if (version) this.manager.markVersionAsSeen(version);
    else this.manager.markAllAsSeen();
    this.dialog.open();
  }

  hide(): void {
    if (!this.dialog.isOpen()) return;
    this.dialog.close();
    this.callbacks.onClose?.();
  }

  // Sets the search text as typing would, and refills the list.
  search(query: string): void {
    this.options.searchQuery = query;
    this.fillList();
  }

  private draw(overlay: HTMLElement): void {
    const panel = el("div", "vmr-drawer vmr-updates-drawer", { role: "dialog", "aria-modal": "true", "aria-label": t("whatsNewTitle") });
    const head = el("div", "vmr-drawer-head");
    const titles = el("div", "vmr-drawer-titles");
    titles.append(el("h2", undefined, { "data-modal-title": true }, t("whatsNewTitle")), el("p", undefined, undefined, t("whatsNewSubtitle")));
    head.append(icon("sparkle", 22), titles, iconButton("close", t("aboutClose"), () => this.hide(), { attrs: { "data-focus-key": "close" } }));

    const bar = el("div", "vmr-updates-filters");
    const search = el("input", "vmr-input vmr-updates-search", {
      type: "search",
      placeholder: t("whatsNewSearchPlaceholder"),
      "aria-label": t("whatsNewSearchPlaceholder"),
      "data-focus-key": "search",
    });
    search.value = this.options.searchQuery;
    search.addEventListener("input", () => this.search(search.value));
    const chipRow = el("div", "vmr-filter-chips", { role: "tablist" });
    this.chips = FILTER_CHIPS.map(([id, key, importance, category]) => {
      const chip = el("button", "vmr-filter-chip", { type: "button", role: "tab", "data-chip": id, "data-focus-key": `chip-${id}` }, t(key));
      chip.addEventListener("click", () => {
        this.options.importance = importance;
        this.options.category = category;
        this.markChips();
        this.fillList();
      });
      return chip;
    });
    chipRow.append(...this.chips);
    this.markChips();
    bar.append(search, chipRow);

    this.list = el("div", "vmr-changelog-list");
    this.cards = new Map();
    this.fillList();

    const foot = el("div", "vmr-drawer-foot");
    foot.append(el("div", "vmr-spacer"), button(t("whatsNewGotIt"), { className: "vmr-btn vmr-btn-primary", attrs: { "data-focus-key": "got-it" }, onClick: () => this.hide() }));
    panel.append(head, bar, this.list, foot);
    overlay.append(panel);
  }

  private markChips(): void {
    FILTER_CHIPS.forEach(([, , importance, category], i) => {
      const active = importance === this.options.importance && category === this.options.category;
      const chip = this.chips[i];
      if (!chip) return;
      chip.classList.toggle("vmr-filter-chip-active", active);
      chip.setAttribute("aria-selected", active ? "true" : "false");
    });
  }

  private fillList(): void {
    const list = this.list;
    if (!list) return;
    const entries = this.manager.filterEntries(this.options, getI18n().getLanguage());
    if (entries.length === 0) {
      const empty = el("div", "vmr-empty-state");
      empty.append(icon("info", 28), el("p", undefined, undefined, t("whatsNewNoResults")));
      list.replaceChildren(empty);
      return;
    }
    const latest = this.manager.getLatestEntry()?.version;
    list.replaceChildren(
      ...entries.map((entry) => {
        let card = this.cards.get(entry.version);
        if (!card) {
          card = new ChangelogEntryCard(entry, { isCurrent: entry.version === latest });
          this.cards.set(entry.version, card);
        }
        return card.element;
      }),
    );
  }
}
