// The command palette: a searchable list of commands over the whole window,
// opened by Ctrl+K, by "/" outside text fields, or by the top bar's pill.
// It filters in item order (nothing is ranked), heads each run of a category,
// and highlights the matched letters of each title as text inside `mark`s.
import { getI18n, t, tf } from "../i18n/i18n.ts";
import { el, icon, kbd } from "./kit.ts";
import {
  highlightParts,
  isPaletteSlashHotkey,
  isPaletteToggleHotkey,
  matchesPaletteQuery,
  type PaletteItem,
} from "./paletteSearch.ts";

export type { PaletteItem } from "./paletteSearch.ts";

// Rows drawn at once after a key, and rows added in each later frame.
const FIRST_ROWS = 24;
const LATER_ROWS = 60;

// Rows are rebuilt on every key, so each icon is parsed once and cloned after.
const iconCache = new Map<string, HTMLElement>();
function cachedIcon(name: string, size: number): Node {
  const cacheKey = `${name}/${size}`;
  let made = iconCache.get(cacheKey);
  if (!made) {
    made = icon(name, size);
    iconCache.set(cacheKey, made);
  }
  return made.cloneNode(true);
}

// Another dialog is open when an element other than the palette declares
// itself modal and is displayed.
function otherDialogOpen(palette: HTMLElement): boolean {
  for (const element of Array.from(document.querySelectorAll<HTMLElement>('[aria-modal="true"]'))) {
    if (element !== palette && element.isConnected && element.getClientRects().length > 0) return true;
  }
  return false;
}

export class CommandPalette {
  private items: PaletteItem[];
  private readonly positions = new Map<string, number>();
  private filtered: PaletteItem[] = [];
  private rows: HTMLElement[] = [];
  private selectedIndex = 0;
  private isOpen = false;
  private previousFocus: HTMLElement | null = null;

  private readonly overlay: HTMLDivElement;
  private readonly input: HTMLInputElement;
  private readonly list: HTMLDivElement;
  private readonly foot: HTMLDivElement;
  private readonly count: HTMLSpanElement;

  constructor(items: readonly PaletteItem[] = []) {
    this.items = [...items];
    this.indexItems();
    this.overlay = el("div", "vmr-palette-overlay", { role: "dialog", "aria-modal": "true" });
    const modal = el("div", "vmr-palette-modal");
    modal.addEventListener("click", (event) => event.stopPropagation());
    const inputWrap = el("div", "vmr-palette-input-wrap");
    this.input = el("input", "vmr-palette-input", {
      type: "text",
      role: "combobox",
      "aria-expanded": "true",
      "aria-controls": "vmr-palette-list",
      "aria-autocomplete": "list",
      autocomplete: "off",
      spellcheck: "false",
    });
    inputWrap.append(icon("search", 19), this.input, this.escBadge());
    this.list = el("div", "vmr-palette-list", { id: "vmr-palette-list", role: "listbox" });
    this.foot = el("div", "vmr-palette-foot", { "aria-hidden": "true" });
    this.count = el("span");
    modal.append(inputWrap, this.list, this.foot);
    this.overlay.append(modal);
    this.overlay.addEventListener("click", () => this.hide());
    this.input.addEventListener("input", () => this.filter(false));
    this.list.addEventListener("mousemove", (event) => {
      const index = this.rowIndexOf(event);
      if (index >= 0 && index !== this.selectedIndex) this.select(index);
    });
    this.list.addEventListener("click", (event) => {
      const item = this.filtered[this.rowIndexOf(event)];
      if (item) this.run(item);
    });
    this.input.addEventListener("keydown", (event) => this.onInputKey(event));
    window.addEventListener("keydown", (event) => this.onWindowKey(event));
    getI18n().onChange(() => this.applyLanguage());
    this.applyLanguage();
    document.body.append(this.overlay);
  }

  setItems(items: readonly PaletteItem[]): void {
    this.items = [...items];
    this.indexItems();
    this.filter(false);
  }

  // Plugins register thousands of items one by one: each finds its place by id at once.
  registerItem(item: PaletteItem): void {
    const at = this.positions.get(item.id);
    if (at !== undefined) this.items[at] = item;
    else {
      this.positions.set(item.id, this.items.length);
      this.items.push(item);
    }
    if (this.isOpen) this.filter(true);
  }

  unregisterItem(id: string): void {
    if (!this.positions.has(id)) return;
    this.items = this.items.filter((item) => item.id !== id);
    this.indexItems();
    if (this.isOpen) this.filter(true);
  }

  // The first item of each id, by position.
  private indexItems(): void {
    this.positions.clear();
    this.items.forEach((item, at) => {
      if (!this.positions.has(item.id)) this.positions.set(item.id, at);
    });
  }

  show(): void {
    if (!this.isOpen) {
      const focused = document.activeElement;
      this.previousFocus = focused instanceof HTMLElement && focused !== document.body ? focused : null;
      this.isOpen = true;
      this.overlay.classList.add("vmr-open");
    }
    this.input.value = "";
    this.filter(false);
    this.input.focus();
  }

  hide(): void {
    if (!this.isOpen) return;
    this.isOpen = false;
    this.cancelPendingRows();
    this.overlay.classList.remove("vmr-open");
    const back = this.previousFocus;
    this.previousFocus = null;
    if (back && back.isConnected) back.focus();
  }

  toggle(): void {
    if (this.isOpen) this.hide();
    else this.show();
  }

  getIsOpen(): boolean {
    return this.isOpen;
  }

  private escBadge(): HTMLElement {
    const badge = kbd("Esc");
    badge.setAttribute("aria-hidden", "true");
    return badge;
  }

  private applyLanguage(): void {
    this.overlay.setAttribute("dir", getI18n().getDirection());
    const placeholder = t("paletteSearchPlaceholder");
    this.input.placeholder = placeholder;
    this.input.setAttribute("aria-label", placeholder);
    const hint = (keys: string, key: string): HTMLElement => {
      const span = el("span");
      span.append(kbd(keys), document.createTextNode(" " + t(key)));
      return span;
    };
    this.foot.replaceChildren(
      hint("↑ ↓", "paletteNavigateShort"),
      hint("Enter", "paletteRunShort"),
      hint("Esc", "aboutClose"),
      el("span", undefined, { style: "flex: 1" }),
      this.count,
    );
    this.updateCount();
    if (this.isOpen && this.filtered.length === 0) this.draw();
  }

  private filter(keepSelection: boolean): void {
    const selected = keepSelection ? this.filtered[this.selectedIndex]?.id : undefined;
    const query = this.input.value;
    this.filtered = this.items.filter((item) => matchesPaletteQuery(item, query));
    const kept = selected === undefined ? -1 : this.filtered.findIndex((item) => item.id === selected);
    this.selectedIndex = kept >= 0 ? kept : 0;
    this.draw();
  }

  private updateCount(): void {
    this.count.textContent = tf("paletteResultsCount", { n: this.filtered.length });
  }

  private draw(): void {
    this.updateCount();
    this.rows = [];
    this.cancelPendingRows();
    if (this.filtered.length === 0) {
      this.list.replaceChildren(el("div", "vmr-palette-empty", undefined, t("paletteNoResults")));
      this.input.removeAttribute("aria-activedescendant");
      return;
    }
    this.list.replaceChildren();
    const index = Math.min(this.selectedIndex, this.filtered.length - 1);
    this.buildRows(Math.max(FIRST_ROWS, index + 1));
    // The first row is in view at the top of the list; scrolling to it would
    // lay out the whole list at once.
    if (index === 0) this.list.scrollTop = 0;
    this.select(index, index !== 0);
    if (this.rows.length < this.filtered.length) this.schedulePendingRows();
  }

  // A long list shows its first rows at once and gets the rest over the next
  // frames, so a key redraws within a frame; the next key drops what is left.
  // Whatever needs a row that is not built yet builds up to it first.
  private buildRows(upTo: number): void {
    const end = Math.min(upTo, this.filtered.length);
    if (this.rows.length >= end) return;
    const query = this.input.value;
    const fragment = document.createDocumentFragment();
    for (let index = this.rows.length; index < end; index++) {
      const item = this.filtered[index]!;
      if (index === 0 || item.category !== this.filtered[index - 1]!.category) {
        fragment.append(el("div", "vmr-palette-category", { role: "presentation" }, item.category));
      }
      const row = this.row(item, index, query);
      this.rows.push(row);
      fragment.append(row);
    }
    this.list.append(fragment);
  }

  private pendingRows: number | null = null;

  private schedulePendingRows(): void {
    this.pendingRows = requestAnimationFrame(() => {
      this.pendingRows = null;
      this.buildRows(this.rows.length + LATER_ROWS);
      if (this.rows.length < this.filtered.length) this.schedulePendingRows();
    });
  }

  private cancelPendingRows(): void {
    if (this.pendingRows !== null) cancelAnimationFrame(this.pendingRows);
    this.pendingRows = null;
  }

  // Rows are made by cloning one built row and filling in its texts, since a
  // long list is rebuilt on every key.
  private rowTemplate: HTMLElement | null = null;

  private row(item: PaletteItem, index: number, query: string): HTMLElement {
    if (!this.rowTemplate) {
      const template = el("div", "vmr-palette-item", { role: "option", "aria-selected": "false" });
      const enter = el("span", "vmr-palette-enter vmr-flip-rtl");
      enter.append(icon("arrowForward", 16));
      template.append(el("span", "vmr-palette-icon"), el("span", "vmr-palette-title"), el("span", "vmr-palette-gap"), enter);
      this.rowTemplate = template;
    }
    const row = this.rowTemplate.cloneNode(true) as HTMLElement;
    row.id = `vmr-palette-item-${index}`;
    const [iconHolder, title, gap] = Array.from(row.children) as HTMLElement[];
    iconHolder!.append(cachedIcon(item.icon ?? "arrowForward", 16));
    for (const [text, matched] of highlightParts(item.title, query)) {
      title!.append(matched ? el("mark", undefined, undefined, text) : document.createTextNode(text));
    }
    if (item.subtitle) gap!.before(el("span", "vmr-palette-sub", undefined, item.subtitle));
    if (item.shortcut) gap!.after(kbd(item.shortcut));
    return row;
  }

  // The row under a pointer event in the list, by its position.
  private rowIndexOf(event: Event): number {
    const row = event.target instanceof Element ? event.target.closest(".vmr-palette-item") : null;
    return row ? this.rows.indexOf(row as HTMLElement) : -1;
  }

  private select(index: number, scroll = true): void {
    this.buildRows(index + 1);
    const previous = this.rows[this.selectedIndex];
    if (previous) {
      previous.classList.remove("active");
      previous.setAttribute("aria-selected", "false");
    }
    const row = this.rows[index];
    this.selectedIndex = index;
    if (!row) return;
    row.classList.add("active");
    row.setAttribute("aria-selected", "true");
    this.input.setAttribute("aria-activedescendant", row.id);
    if (scroll) row.scrollIntoView?.({ block: "nearest" });
  }

  private run(item: PaletteItem): void {
    this.hide();
    try {
      item.action();
    } catch (error) {
      console.error(`[PALETTE] Command "${item.id}" failed:`, error);
    }
  }

  private onInputKey(event: KeyboardEvent): void {
    if (event.isComposing) return;
    const count = this.filtered.length;
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp":
        event.preventDefault();
        if (count > 0) this.select((this.selectedIndex + (event.key === "ArrowDown" ? 1 : count - 1)) % count);
        break;
      case "Home":
      case "End":
        if (count === 0) break;
        event.preventDefault();
        this.select(event.key === "Home" ? 0 : count - 1);
        break;
      case "Enter": {
        event.preventDefault();
        const item = this.filtered[this.selectedIndex];
        if (item && count > 0) this.run(item);
        break;
      }
      case "Escape":
        event.preventDefault();
        event.stopPropagation();
        this.hide();
        break;
      case "Tab":
        event.preventDefault();
        break;
    }
  }

  private onWindowKey(event: KeyboardEvent): void {
    if (event.isComposing) return;
    if (!this.isOpen && otherDialogOpen(this.overlay)) return;
    if (isPaletteToggleHotkey(event)) {
      event.preventDefault();
      this.toggle();
      return;
    }
    if (!this.isOpen && isPaletteSlashHotkey(event, event.target ?? document.activeElement)) {
      event.preventDefault();
      this.show();
    }
  }
}
