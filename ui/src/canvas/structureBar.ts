// The structure bar beside the canvas: a rail of four tabs and the panel of
// the chosen one (the pages as spread cards with live miniatures, the text
// flows, the paragraph styles, the canvas layers). It holds display copies
// only; every action goes to the controller through its callbacks.
import { MAIN_FLOW } from "../document/flowIds.ts";
import { styleListEntries } from "../document/styleSheet.ts";
import { getFlowsForTemplate, type FlowEntry } from "../document/templates/templateFlows.ts";
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { el, icon, iconButton, kbd } from "../ui/kit.ts";
import { ItemWindow } from "../ui/itemWindow.ts";
import { mountPageMiniature, pageThumbDrawing, thumbHeightPx } from "./pageMiniature.ts";
import { escapeHtml } from "../document/escape.ts";
import { groupIntoSpreads, isRightHandPage } from "./spreads.ts";

export type StructureTab = "pages" | "flows" | "styles" | "layers";
const TABS: ReadonlyArray<[StructureTab, string, string]> = [
  ["pages", "pages", "sidebarPages"],
  ["flows", "flows", "sidebarFlows"],
  ["styles", "typography", "sidebarStyles"],
  ["layers", "layers", "sidebarLayers"],
];
const PANEL_TITLES: Readonly<Record<StructureTab, string>> = {
  pages: "sidebarPages",
  flows: "structureFlowsTitle",
  styles: "structureStylesTitle",
  layers: "structureLayersTitle",
};

export interface PageItem {
  pageIndex: number;
  gematria: string;
  label?: string;
  /** The page's side where pages are leaves and sides ("ע״א", "ע״ב"). */
  side?: string;
  isSpreadRight?: boolean;
  htmlContent?: string;
  /**
   * What the HTML is made from, where it is made when read: two items of
   * the same source have the same HTML, which is then never made to be compared.
   */
  source?: object;
  widthPt?: number;
  heightPt?: number;
}

export interface StyleEntry {
  id: string;
  name: string;
  fontFamily: string;
  fontSizePt: number;
  fontWeight: number;
  /** The leading, where known. */
  lineHeightPt?: number;
  flowId?: string;
}

export interface LayerEntry {
  id: string;
  name: string;
  visible: boolean;
  locked: boolean;
  lockable?: boolean;
}

export interface StructureBarCallbacks {
  onSelectPage: (pageIndex: number) => void;
  onAddPage: () => void;
  onSelectFlow: (flowId: string) => void;
  onSelectStyle: (styleId: string) => void;
  onToggleLayer: (layerId: string, visible: boolean) => void;
  onLockLayer?: (layerId: string, locked: boolean) => void;
  onAddFlow?: () => void;
  onChangeTemplate?: () => void;
  onOpenAbout?: () => void;
  onPanelToggle?: (open: boolean) => void;
  onActiveTabChange?: (tab: StructureTab, open: boolean) => void;
}

/** The Talmud page's four flows, until the template's list replaces them. */
export const defaultStructureFlows = (): FlowEntry[] => getFlowsForTemplate("gemara");

/** The Talmud page's style list, until the document's replaces it. */
export const defaultStructureStyles = (): StyleEntry[] => styleListEntries({ templateType: "gemara", flows: {} });

// The built-in layers' names in the interface's language; a renamed layer keeps its own name.
const LAYER_NAME_KEYS: Readonly<Record<string, string>> = {
  "text-main": "layerTextMain",
  "text-commentary": "layerTextCommentary",
  decorations: "layerDecorations",
  guides: "layerGuides",
};

export function layerLabel(layer: Pick<LayerEntry, "id" | "name">): string {
  const key = LAYER_NAME_KEYS[layer.id];
  const builtin = key ? defaultStructureLayers().find((l) => l.id === layer.id) : undefined;
  return key && builtin && builtin.name === layer.name ? t(key) : layer.name;
}

export function defaultStructureLayers(): LayerEntry[] {
  return [
    { id: "text-main", name: "שכבת טקסט ראשי", visible: true, locked: false, lockable: true },
    { id: "text-commentary", name: "שכבת פירושים", visible: true, locked: false, lockable: true },
    { id: "decorations", name: "עיטורים ומסגרות", visible: true, locked: false, lockable: false },
    { id: "guides", name: "קווי עזר ושוליים", visible: true, locked: true, lockable: true },
  ];
}

const styleSize = (style: StyleEntry): string =>
  style.lineHeightPt === undefined ? `${style.fontSizePt}pt` : `${style.fontSizePt}pt / ${style.lineHeightPt}pt`;

// Cards are given their miniature once they come this near the visible window.
const MINIATURE_MARGIN = "200px";
// Spread cards out of the rendering (see ItemWindow), and those rendered from the start.
const SPREAD_HIDDEN_CLASS = "vmr-spread-card-hidden";
const OPENING_SPREADS = 12;

const PAGE_ITEM_KEYS = ["pageIndex", "gematria", "label", "side", "isSpreadRight", "widthPt", "heightPt"] as const;
const sameContent = (a: PageItem, b: PageItem): boolean => (a.source !== undefined && a.source === b.source) || a.htmlContent === b.htmlContent;
const samePageItem = (a: PageItem, b: PageItem): boolean => PAGE_ITEM_KEYS.every((key) => a[key] === b[key]) && sameContent(a, b);
// An item's own copy; HTML made on reading stays so.
const copyItem = (item: PageItem): PageItem => Object.defineProperties({}, Object.getOwnPropertyDescriptors(item)) as PageItem;

export class StructureBar {
  readonly element: HTMLElement;
  private readonly rail: HTMLElement;
  private readonly panel: HTMLElement;
  private activeTab: StructureTab = "pages";
  private panelOpen = true;
  private activePageIndex = 0;
  private activeFlowId = MAIN_FLOW;
  private pages: PageItem[] = [];
  private flows: FlowEntry[] = defaultStructureFlows();
  private styles: StyleEntry[] = defaultStructureStyles();
  private layers: LayerEntry[] = defaultStructureLayers();
  private observer: IntersectionObserver | undefined;
  private readonly waiting = new Map<Element, PageItem>();
  // Cards whose miniature was built and whose page changed since: the
  // observer's next word on them builds it again where the card is near the
  // view, after the frame that showed the change, and puts the placeholder
  // back elsewhere.
  private readonly stale = new Set<Element>();
  // The tab whose content the panel holds, while nothing shown in it has
  // changed: closing the panel only hides it, and opening it again on that
  // tab shows it as it was, so that a view switch on a book of thousands of
  // pages does not build every card again.
  private builtTab: StructureTab | undefined;
  // The spread cards rendered: those near the list's view and the active one
  // (a book of thousands of pages opens the panel, or changes its height, at
  // the cost of what it shows).
  private cardWindow: ItemWindow | undefined;

  constructor(private readonly callbacks: StructureBarCallbacks) {
    this.element = el("div", "vmr-structure");
    this.rail = el("nav", "vmr-rail");
    this.panel = el("aside", "vmr-structure-bar", { id: "vmr-side-panel" });
    this.element.append(this.rail, this.panel);
    getI18n().onChange(() => {
      this.builtTab = undefined;
      this.render();
    });
    this.render();
  }

  getActiveTab(): StructureTab {
    return this.activeTab;
  }

  setPages(items: readonly PageItem[], activeIndex = 0): void {
    const before = this.pages;
    this.pages = items.map(copyItem);
    const moved = activeIndex !== this.activePageIndex;
    this.activePageIndex = activeIndex;
    // The same number of pages keeps the spreads: only the cards of pages
    // that changed are written again, open or closed.
    if (this.activeTab === "pages" && this.builtTab === "pages" && before.length === this.pages.length) {
      this.updateCards(before);
      if (moved && this.panelOpen) this.highlightActivePage();
      return;
    }
    this.renderTab("pages");
  }

  private updateCards(before: readonly PageItem[]): void {
    const list = this.panel.querySelector(".vmr-spread-list");
    if (!list) return;
    const cards = list.querySelectorAll<HTMLElement>(".vmr-page-card");
    const labels = new Set<number>();
    this.pages.forEach((item, index) => {
      const old = before[index]!;
      if (samePageItem(old, item)) return;
      const card = cards[index];
      if (!card) return;
      const description = this.pageDescription(item);
      card.setAttribute("aria-label", description);
      card.title = description;
      const height = thumbHeightPx(item);
      // Written as the list's markup writes it.
      if (height !== undefined) card.setAttribute("style", `height: ${height}px`);
      else card.removeAttribute("style");
      if (old.gematria !== item.gematria) labels.add(index);
      if (sameContent(old, item) && old.widthPt === item.widthPt && old.heightPt === item.heightPt) return;
      this.waiting.set(card, item);
      if (!this.observer) {
        if (!mountPageMiniature(card, item)) card.innerHTML = pageThumbDrawing();
        this.waiting.delete(card);
        return;
      }
      this.stale.add(card);
      // Observed again, the card is reported once more, near the view or not.
      this.observer.unobserve(card);
      this.observer.observe(card);
    });
    for (const index of labels) {
      const spread = cards[index]?.closest(".vmr-spread-card");
      const label = spread?.querySelector(".vmr-spread-label");
      const indices = spread?.getAttribute("data-spread")?.split("-").map(Number) ?? [];
      if (label) label.textContent = indices.map((i) => this.pages[i]!.gematria).join(" – ");
    }
  }

  setActivePage(index: number): void {
    this.activePageIndex = index;
    if (this.activeTab === "pages" && this.panelOpen) this.highlightActivePage();
  }

  setActiveFlow(id: string): void {
    this.activeFlowId = id;
    for (const entry of this.flows) entry.isActive = entry.id === id;
    this.renderTab("flows");
  }

  updateFlowWordCounts(counts: Readonly<Record<string, unknown>>): void {
    for (const entry of this.flows) {
      const count = Object.hasOwn(counts, entry.id) ? counts[entry.id] : undefined;
      if (typeof count === "number" && Number.isFinite(count)) entry.wordCount = count;
    }
    this.renderTab("flows");
  }

  getVisibleStyles(): StyleEntry[] {
    const ids = new Set(this.flows.map((f) => f.id));
    return this.styles.filter((s) => !s.flowId || ids.has(s.flowId)).map((s) => ({ ...s }));
  }

  /** The document's style list, in place of the one shown. */
  setStyles(list: readonly StyleEntry[]): void {
    this.styles = list.map((entry) => ({ ...entry }));
    this.renderTab("styles");
  }

  addStyle(entry: StyleEntry): void {
    if (this.styles.some((s) => s.id === entry.id)) return;
    this.styles.push({ ...entry });
    this.renderTab("styles");
  }

  addFlow(entry: FlowEntry): void {
    if (this.flows.some((f) => f.id === entry.id)) return;
    this.flows.push({ ...entry });
    this.setActiveFlow(entry.id);
    this.renderTab("styles");  // the styles shown are those of the flows
  }

  setFlows(list: readonly FlowEntry[]): void {
    this.flows = list.map((f) => ({ ...f }));
    if (!this.flows.some((f) => f.id === this.activeFlowId)) this.activeFlowId = this.flows[0]?.id ?? MAIN_FLOW;
    for (const entry of this.flows) entry.isActive = entry.id === this.activeFlowId;
    this.renderTab("flows");
    this.renderTab("styles");
  }

  getFlows(): FlowEntry[] {
    return this.flows.map((f) => ({ ...f }));
  }

  getLayers(): LayerEntry[] {
    return this.layers.map((l) => ({ ...l }));
  }

  setLayerVisibility(id: string, visible: boolean): void {
    const layer = this.layers.find((l) => l.id === id);
    if (layer) layer.visible = visible;
    this.renderTab("layers");
  }

  setLayerLocked(id: string, locked: boolean): void {
    const layer = this.layers.find((l) => l.id === id);
    if (layer) layer.locked = locked;
    this.renderTab("layers");
  }

  setPanelOpen(open: boolean): void {
    this.panelOpen = open;
    this.render();
  }

  isPanelOpen(): boolean {
    return this.panelOpen;
  }

  showTab(tab: StructureTab): void {
    this.activeTab = tab;
    this.panelOpen = true;
    this.render();
  }

  private renderTab(tab: StructureTab): void {
    if (this.activeTab !== tab) return;
    this.builtTab = undefined;
    if (this.panelOpen) this.renderPanel();
  }

  private clickTab(tab: StructureTab): void {
    if (tab === this.activeTab && this.panelOpen) {
      this.closePanel();
      return;
    }
    const wasClosed = !this.panelOpen;
    this.activeTab = tab;
    this.panelOpen = true;
    this.render();
    if (wasClosed) this.callbacks.onPanelToggle?.(true);
    this.callbacks.onActiveTabChange?.(tab, true);
  }

  private closePanel(): void {
    this.panelOpen = false;
    this.render();
    this.callbacks.onPanelToggle?.(false);
    this.callbacks.onActiveTabChange?.(this.activeTab, false);
  }

  private render(): void {
    this.element.dir = getI18n().getDirection();
    this.renderRail();
    this.renderPanel();
  }

  private renderRail(): void {
    this.rail.replaceChildren();
    this.rail.setAttribute("aria-label", t("railLabel"));
    for (const [tab, iconName, labelKey] of TABS) {
      const shown = this.panelOpen && tab === this.activeTab;
      const b = el("button", "vmr-rail-btn", {
        type: "button",
        "data-tab": tab,
        "aria-controls": "vmr-side-panel",
        "aria-pressed": String(shown),
        "aria-expanded": String(shown),
        "aria-label": t(labelKey),
        title: t(labelKey),
      });
      b.append(icon(iconName, 20), el("span", "vmr-rail-label", undefined, t(labelKey)));
      b.addEventListener("click", () => this.clickTab(tab));
      this.rail.append(b);
    }
    this.rail.append(el("div", "vmr-rail-spacer"));
    const about = el("button", "vmr-rail-btn vmr-rail-about", { type: "button", "aria-label": t("sidebarAbout"), title: t("sidebarAbout") });
    about.append(icon("info", 20));
    about.addEventListener("click", () => this.callbacks.onOpenAbout?.());
    this.rail.append(about);
  }

  private renderPanel(): void {
    this.panel.hidden = !this.panelOpen;
    if (!this.panelOpen) return;
    if (this.builtTab === this.activeTab) {
      if (this.activeTab === "pages") this.highlightActivePage();
      return;
    }
    this.observer?.disconnect();
    this.observer = undefined;
    this.cardWindow?.disconnect();
    this.cardWindow = undefined;
    this.waiting.clear();
    this.stale.clear();
    this.panel.replaceChildren();
    this.builtTab = this.activeTab;
    const title = t(PANEL_TITLES[this.activeTab]);
    this.panel.setAttribute("aria-label", title);
    const head = el("div", "vmr-panel-head");
    head.append(el("h2", "vmr-panel-title", undefined, title), el("span", "vmr-count-badge", undefined, String(this.countFor(this.activeTab))));
    const action = this.actionButton();
    if (action) head.append(action);
    const chevron = getI18n().getDirection() === "rtl" ? "chevronRight" : "chevronLeft";
    head.append(iconButton(chevron, t("railHidePanel"), () => this.closePanel(), { className: "vmr-panel-collapse-btn" }));
    const body = el("div", "vmr-structure-body");
    this.panel.append(head, body);
    if (this.activeTab === "pages") this.renderPages(body);
    else if (this.activeTab === "flows") this.renderFlows(body);
    else if (this.activeTab === "styles") this.renderStyles(body);
    else this.renderLayers(body);
  }

  private countFor(tab: StructureTab): number {
    if (tab === "pages") return this.pages.length;
    if (tab === "flows") return this.flows.length;
    if (tab === "styles") return this.getVisibleStyles().length;
    return this.layers.length;
  }

  private actionButton(): HTMLButtonElement | undefined {
    if (this.activeTab === "pages") {
      const b = iconButton("plus", t("sidebarAddPage"), () => this.callbacks.onAddPage(), { className: "vmr-icon-btn vmr-panel-action" });
      b.title = `${t("sidebarAddPage")} (Ctrl+Enter)`;
      b.append(kbd("Ctrl+Enter"));
      return b;
    }
    if (this.activeTab === "flows" && this.callbacks.onChangeTemplate) {
      const change = this.callbacks.onChangeTemplate;
      return iconButton("templateBook", t("structureChangeTemplate"), () => change(), { className: "vmr-icon-btn vmr-panel-action" });
    }
    return undefined;
  }

  private pageDescription(item: PageItem): string {
    const right = typeof item.isSpreadRight === "boolean" ? item.isSpreadRight : isRightHandPage(item.pageIndex);
    const label = item.label || tf("structurePageLabel", { g: item.gematria });
    const side = t(right ? "structureSpreadRight" : "structureSpreadLeft");
    const description = `${label} · ${tf("structurePageNumber", { n: item.pageIndex + 1 })} · ${side}`;
    return item.side ? `${description} (${item.side.replace("״", '"')})` : description;
  }

  // One markup build for the whole list and one click handler on it: a book
  // of hundreds of pages opens the tab without a node-by-node build.
  private renderPages(body: HTMLElement): void {
    const drawing = pageThumbDrawing();
    let html = "";
    for (const spread of groupIntoSpreads(this.pages.length)) {
      html += `<div class="vmr-spread-card" data-spread="${spread.join("-")}"><div class="vmr-spread-pages">`;
      if (spread.length === 1 && !isRightHandPage(spread[0]!)) html += '<div class="vmr-thumb vmr-thumb-empty" aria-hidden="true"></div>';
      for (const index of spread) {
        const item = this.pages[index]!;
        const description = escapeHtml(this.pageDescription(item));
        const height = thumbHeightPx(item);
        html +=
          `<button type="button" class="vmr-thumb vmr-page-card" data-page-index="${index}" aria-label="${description}" title="${description}"` +
          `${height !== undefined ? ` style="height: ${height}px"` : ""}>${drawing}</button>`;
      }
      html += `</div><div class="vmr-spread-label">${escapeHtml(spread.map((i) => this.pages[i]!.gematria).join(" – "))}</div></div>`;
    }
    const list = el("div", "vmr-spread-list");
    list.innerHTML = html;
    list.addEventListener("click", (event) => {
      const card = (event.target as Element).closest?.(".vmr-page-card");
      if (!card) return;
      const index = Number(card.getAttribute("data-page-index"));
      this.activePageIndex = index;
      this.highlightActivePage();
      this.callbacks.onSelectPage(index);
    });
    body.append(list);
    this.cardWindow = new ItemWindow(list, { isItem: (e) => e.classList.contains("vmr-spread-card"), hiddenClass: SPREAD_HIDDEN_CLASS, openingItems: OPENING_SPREADS });
    this.cardWindow.reset(new Set());
    const cards = list.querySelectorAll<HTMLElement>(".vmr-page-card");
    if (typeof IntersectionObserver === "function") {
      const observer = new IntersectionObserver((entries) => this.reveal(entries), { rootMargin: MINIATURE_MARGIN });
      this.observer = observer;
      cards.forEach((card, index) => {
        this.waiting.set(card, this.pages[index]!);
        observer.observe(card);
      });
    } else cards.forEach((card, index) => mountPageMiniature(card, this.pages[index]!));
    this.highlightActivePage();
  }

  private reveal(entries: IntersectionObserverEntry[]): void {
    for (const entry of entries) {
      const card = entry.target as HTMLElement;
      if (!entry.isIntersecting) {
        // A changed page's card away from the view waits with the placeholder, as a new card does.
        if (this.stale.delete(card)) card.innerHTML = pageThumbDrawing();
        continue;
      }
      const item = this.waiting.get(card);
      this.observer?.unobserve(card);
      this.waiting.delete(card);
      this.stale.delete(card);
      if (item && !mountPageMiniature(card, item)) card.innerHTML = pageThumbDrawing();
    }
  }

  private highlightActivePage(): void {
    for (const card of this.panel.querySelectorAll(".vmr-page-card[aria-current]")) card.removeAttribute("aria-current");
    for (const spread of this.panel.querySelectorAll(".vmr-spread-card.vmr-active")) spread.classList.remove("vmr-active");
    const card = this.panel.querySelector(`.vmr-page-card[data-page-index="${this.activePageIndex}"]`);
    if (!card) return;
    card.setAttribute("aria-current", "page");
    const spread = card.closest(".vmr-spread-card");
    if (!spread) return;
    spread.classList.add("vmr-active");
    this.cardWindow?.pin(new Set([spread]));
    this.scrollToNearest(spread);
  }

  // The card into the bar's own list view, by the least scroll. Only the
  // list scrolls: scrollIntoView would scroll the workbench around the bar
  // too when the list cannot bring the card into view, and leave the canvas
  // beside it out of the window.
  private scrollToNearest(card: Element): void {
    const list = card.closest<HTMLElement>(".vmr-structure-body");
    if (!list) return;
    const view = list.getBoundingClientRect();
    const box = card.getBoundingClientRect();
    if (box.top < view.top) list.scrollTop += box.top - view.top;
    else if (box.bottom > view.bottom) list.scrollTop += Math.min(box.bottom - view.bottom, box.top - view.top);
  }

  private renderFlows(body: HTMLElement): void {
    for (const entry of this.flows) {
      const row = el("button", "vmr-list-row vmr-flow-row", { type: "button", "data-flow-id": entry.id, "aria-pressed": String(entry.id === this.activeFlowId) });
      const swatch = el("span", "vmr-flow-swatch", { "aria-hidden": "true" });
      swatch.style.background = entry.color;
      const text = el("span", "vmr-flow-text");
      text.append(
        el("span", "vmr-flow-name", undefined, entry.name),
        el("span", "vmr-flow-role", undefined, `${t("structureFlowPosition")}: ${entry.role}`),
        el("span", "vmr-flow-words", undefined, `${entry.wordCount.toLocaleString(getI18n().getLanguage())} ${t("statusWords")}`),
      );
      row.append(swatch, text);
      row.addEventListener("click", () => {
        this.setActiveFlow(entry.id);
        this.callbacks.onSelectFlow(entry.id);
      });
      body.append(row);
    }
    body.append(el("p", "vmr-panel-note", undefined, t("structureFlowsDesc")));
    if (this.callbacks.onAddFlow) {
      const add = this.callbacks.onAddFlow;
      const b = el("button", "vmr-btn vmr-btn-small vmr-add-flow", { type: "button" });
      b.append(icon("plus", 14), el("span", undefined, undefined, t("structureAddFlowCompact")));
      b.addEventListener("click", () => add());
      body.append(b);
    }
  }

  private renderStyles(body: HTMLElement): void {
    for (const style of this.getVisibleStyles()) {
      const row = el("button", "vmr-list-row vmr-style-row", { type: "button", "data-style-id": style.id });
      const name = el("span", "vmr-style-name", undefined, style.name);
      name.style.fontWeight = String(style.fontWeight);
      row.append(name, el("span", "vmr-style-meta", { dir: "ltr" }, [style.fontFamily, String(style.fontWeight), styleSize(style)].join(" · ")));
      const owner = style.flowId ? this.flows.find((f) => f.id === style.flowId) : undefined;
      if (owner) {
        const swatch = el("span", "vmr-flow-swatch", { title: owner.name });
        swatch.style.background = owner.color;
        row.append(swatch);
      }
      row.addEventListener("click", () => this.callbacks.onSelectStyle(style.id));
      body.append(row);
    }
  }

  private renderLayers(body: HTMLElement): void {
    body.append(el("p", "vmr-panel-note", undefined, t("structureLayersDesc")));
    for (const layer of this.layers) {
      const lockable = layer.lockable !== false;
      const row = el("div", "vmr-list-row vmr-layer-row", { "data-layer-id": layer.id });
      const eye = iconButton(layer.visible ? "eye" : "eyeOff", t(layer.visible ? "structureHideLayer" : "structureShowLayer"), () => {
        this.setLayerVisibility(layer.id, !layer.visible);
        this.callbacks.onToggleLayer(layer.id, layer.visible);
      }, { className: "vmr-icon-btn vmr-layer-eye", attrs: { "aria-pressed": String(layer.visible) } });
      const state = t(layer.visible ? "structureLayerVisible" : "structureLayerHidden") + (lockable ? ` · ${t(layer.locked ? "structureLayerLocked" : "structureLayerUnlocked")}` : "");
      const text = el("span", "vmr-layer-text");
      text.append(el("span", "vmr-layer-name", undefined, layerLabel(layer)), el("span", "vmr-layer-state", undefined, state));
      row.append(eye, text);
      if (lockable) {
        const lock = iconButton(layer.locked ? "lock" : "unlock", t(layer.locked ? "structureUnlockLayer" : "structureLockLayer"), () => {
          this.setLayerLocked(layer.id, !layer.locked);
          this.callbacks.onLockLayer?.(layer.id, layer.locked);
        }, { className: layer.locked ? "vmr-icon-btn vmr-layer-lock vmr-warning" : "vmr-icon-btn vmr-layer-lock" });
        row.append(lock);
      }
      body.append(row);
    }
  }
}
