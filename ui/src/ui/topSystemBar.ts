// The window's own title bar: the file menu, the switch between the views,
// the palette's pill, undo and redo, the product mark, the document title
// with in-place renaming and the unsaved mark, the page label and the window
// buttons. The bar and its centre are the shell's drag regions; its controls
// are not, so a press on one stays the control's.
import { getHostBridge } from "../host/getHostBridge.ts";
import type { HostBridge } from "../host/bridge.ts";
import { getI18n, t } from "../i18n/i18n.ts";
import { el, icon, iconButton, kbd } from "./kit.ts";

export type ViewMode = "canvas" | "split" | "story";

export interface TopSystemBarCallbacks {
  onMenuAction(action: string): void;
  onOpenCommandPalette(): void;
  onViewModeChange(mode: ViewMode): void;
  onOpenProjects(): void;
  onUndo(): void;
  onRedo(): void;
  onRenameDocument(title: string): void;
  // Handed over by the controller with the others; the bar itself runs these
  // through its menu's actions and never calls them.
  onExportPdf?(): void;
  onOpenSettings?(): void;
  onOpenAbout?(): void;
  onOpenWhatsNew?(): void;
}

// The attribute by which the shell makes an element a window-drag region.
export const DRAG_REGION = "data-vmr-drag-region";
// What the shell leaves to the page inside a drag region.
export const NO_DRAG_CONTROLS = 'button, input, select, textarea, a, [role="button"], [tabindex], [data-vmr-no-drag]';

type MenuEntry = { key: string; shortcut?: string; action: string } | "separator";

const MENU: readonly MenuEntry[] = [
  { key: "topBarProjects", shortcut: "Ctrl+Shift+P", action: "open-projects" },
  { key: "menuNewDocument", shortcut: "Ctrl+N", action: "new-document" },
  { key: "menuOpenDocument", shortcut: "Ctrl+O", action: "open-document" },
  { key: "menuImportDocument", shortcut: "Ctrl+I", action: "import-document" },
  { key: "menuSave", shortcut: "Ctrl+S", action: "save-document" },
  { key: "menuSaveAs", shortcut: "Ctrl+Shift+S", action: "save-as" },
  { key: "menuRenameDocument", shortcut: "F2", action: "rename-document" },
  "separator",
  { key: "menuTextCleanup", shortcut: "Ctrl+Shift+C", action: "open-text-cleanup" },
  { key: "menuNormalizeNiqqud", action: "normalize-hebrew" },
  { key: "menuShieldDivineNames", action: "shield-divine-names" },
  { key: "menuRecalcGematria", action: "recalculate-gematria" },
  "separator",
  { key: "menuExportPdf", shortcut: "Ctrl+E", action: "export-pdf" },
  "separator",
  { key: "sidebarSettings", shortcut: "Ctrl+,", action: "open-settings" },
  { key: "menuWhatsNew", action: "open-whats-new" },
  { key: "sidebarAbout", action: "open-about" },
  "separator",
  { key: "menuExit", shortcut: "Ctrl+Q", action: "quit-app" },
];

const VIEWS: ReadonlyArray<readonly [ViewMode, string]> = [
  ["canvas", "topBarViewCanvas"],
  ["split", "topBarViewSplit"],
  ["story", "topBarViewStory"],
];

const VMR_SUFFIX = /\.vmr$/i;

export function titleWithoutSuffix(title: string): string {
  return title.replace(VMR_SUFFIX, "");
}

// The title as the bar shows it.
export function displayTitle(title: string, dirty: boolean): string {
  const base = title === "" ? t("topBarUntitled") : titleWithoutSuffix(title);
  return dirty ? `• ${base}` : base;
}

// The window buttons' drawings: fixed markup in a 10 by 10 box, never data.
const WINDOW_GLYPHS = {
  min: '<path d="M0 5.5h10"/>',
  max: '<rect x="0.5" y="0.5" width="9" height="9"/>',
  close: '<path d="M0.5 0.5l9 9M9.5 0.5l-9 9"/>',
};

function windowGlyph(kind: keyof typeof WINDOW_GLYPHS): Element {
  const holder = document.createElement("template");
  holder.innerHTML =
    `<svg width="10" height="10" viewBox="0 0 10 10" fill="none" stroke="currentColor" stroke-width="1" aria-hidden="true">` +
    `${WINDOW_GLYPHS[kind]}</svg>`;
  return holder.content.firstElementChild!;
}

type WindowCommand = "minimizeWindow" | "maximizeWindow" | "closeWindow";

export class TopSystemBar {
  readonly element: HTMLElement;
  private readonly callbacks: TopSystemBarCallbacks;
  private currentMode: ViewMode = "canvas";
  private documentTitle = "";
  private isDirty = false;
  private pageLabel = "";
  private menu: { element: HTMLElement; button: HTMLButtonElement } | null = null;
  private menuButton: HTMLButtonElement | null = null;
  private viewButtons: HTMLButtonElement[] = [];
  private undoButton: HTMLButtonElement | null = null;
  private redoButton: HTMLButtonElement | null = null;
  private titleElement: HTMLElement | null = null;
  private pageParts: HTMLElement[] = [];

  constructor(callbacks: TopSystemBarCallbacks) {
    this.callbacks = callbacks;
    this.element = el("header", "vmr-top-bar", { [DRAG_REGION]: true });
    this.element.addEventListener("dblclick", (event) => this.onBarDoubleClick(event));
    // Seen before any other handler, so a press that another handler stops still closes the menu.
    window.addEventListener(
      "pointerdown",
      (event) => {
        if (this.menu && !(event.target instanceof Node && this.element.contains(event.target))) this.closeMenu(false);
      },
      true,
    );
    document.addEventListener(
      "keydown",
      (event) => {
        const menu = this.menu;
        if (!menu || event.key !== "Escape") return;
        if (event.target instanceof Node && menu.element.contains(event.target)) return;
        this.closeMenu(false);
      },
      true,
    );
    getI18n().onChange(() => this.render());
    this.render();
  }

  setDocumentTitle(title: string, dirty = false): void {
    this.documentTitle = title;
    this.isDirty = dirty;
    this.render();
  }

  setDirty(dirty: boolean): void {
    if (dirty === this.isDirty) return;
    this.isDirty = dirty;
    if (this.documentTitle !== "" && this.titleElement && !this.renameInput()) {
      this.titleElement.textContent = displayTitle(this.documentTitle, dirty);
    }
  }

  setPageLabel(label: string): void {
    this.pageLabel = label;
    for (const part of this.pageParts) part.hidden = label === "";
    const labelElement = this.pageParts[1];
    if (labelElement) labelElement.textContent = label;
  }

  setViewMode(mode: ViewMode): void {
    this.currentMode = mode;
    for (const b of this.viewButtons) b.setAttribute("aria-pressed", String(b.dataset["view"] === mode));
  }

  setHistoryState(canUndo: boolean, canRedo: boolean): void {
    const paint = (b: HTMLButtonElement | null, enabled: boolean): void => {
      if (!b) return;
      b.disabled = !enabled;
      b.style.opacity = enabled ? "1" : "0.4";
    };
    paint(this.undoButton, canUndo);
    paint(this.redoButton, canRedo);
  }

  setUndoRedo(canUndo: boolean, canRedo: boolean): void {
    this.setHistoryState(canUndo, canRedo);
  }

  render(): void {
    this.closeMenu(false);
    const bar = this.element;
    bar.setAttribute("dir", getI18n().getDirection());
    bar.replaceChildren(this.sideRegion(), this.centreRegion(), this.windowControls());
    this.setHistoryState(false, false);
  }

  startRenaming(): void {
    const title = this.titleElement;
    if (!title || this.renameInput()) return;
    const oldTitle = titleWithoutSuffix(this.documentTitle);
    const input = el("input", "vmr-input vmr-doc-title-input", { type: "text", "aria-label": t("renameDocumentTooltip") });
    input.value = oldTitle;
    input.style.width = `${Math.max(120, oldTitle.length * 9 + 20)}px`;
    input.style.height = "26px";
    input.style.fontSize = "1rem";
    let settled = false;
    const finish = (commit: boolean): void => {
      if (settled) return;
      settled = true;
      const next = input.value.trim();
      if (commit && next !== "" && next !== oldTitle) this.callbacks.onRenameDocument(next);
      // The controller rebuilds the bar with the new title; until then, and
      // when the rename fails, the title shows as it was.
      if (input.isConnected) title.textContent = displayTitle(this.documentTitle, this.isDirty);
    };
    input.addEventListener("keydown", (event) => {
      // The title's own keys (F2, Enter) must not start renaming again.
      event.stopPropagation();
      if (event.key === "Enter" || event.key === "Escape") {
        event.preventDefault();
        finish(event.key === "Enter");
      }
    });
    input.addEventListener("blur", () => finish(true));
    input.addEventListener("dblclick", (event) => event.stopPropagation());
    title.replaceChildren(input);
    input.focus();
    input.select();
  }

  private renameInput(): HTMLInputElement | null {
    return this.titleElement?.querySelector("input") ?? null;
  }

  private sideRegion(): HTMLElement {
    const side = el("div", "vmr-top-side");
    const menuButton = el("button", "vmr-btn vmr-menu-btn", {
      type: "button",
      "aria-haspopup": "menu",
      "aria-expanded": "false",
      title: t("topBarFileAndMenu"),
    });
    menuButton.append(icon("folder", 14), el("span", undefined, undefined, t("topBarFileAndMenu")), icon("chevronDown", 10));
    menuButton.addEventListener("click", (event) => {
      event.stopPropagation();
      if (this.menu) this.closeMenu(false);
      else this.openMenu(menuButton);
    });
    this.menuButton = menuButton;

    const views = el("div", "vmr-seg vmr-seg-compact", { role: "group", "aria-label": t("topBarViewMode") });
    this.viewButtons = VIEWS.map(([mode, key]) => {
      const b = el("button", "vmr-seg-btn", { type: "button", "data-view": mode, "aria-pressed": String(mode === this.currentMode) });
      b.append(el("span", undefined, undefined, t(key)));
      b.addEventListener("click", () => {
        if (mode === this.currentMode) return;
        this.setViewMode(mode);
        this.callbacks.onViewModeChange(mode);
      });
      views.append(b);
      return b;
    });

    const search = el("button", "vmr-search-pill", { type: "button", "aria-keyshortcuts": "Control+K" });
    search.append(icon("search", 14), el("span", undefined, undefined, t("topBarSearchPlaceholder")), kbd("Ctrl K"));
    search.addEventListener("click", () => this.callbacks.onOpenCommandPalette());

    // "Back" points against the reading direction.
    const rtl = getI18n().getDirection() === "rtl";
    const history = (glyph: string, key: string, keys: string, run: () => void): HTMLButtonElement => {
      const b = iconButton(glyph, t(key), () => run(), {
        className: "vmr-btn vmr-btn-ghost vmr-btn-sm vmr-history-btn",
        size: 14,
        attrs: { "aria-keyshortcuts": keys },
      });
      b.style.width = "28px";
      b.style.height = "28px";
      b.style.padding = "0";
      return b;
    };
    this.undoButton = history(rtl ? "redo" : "undo", "topBarUndo", "Control+Z", () => this.callbacks.onUndo());
    this.redoButton = history(rtl ? "undo" : "redo", "topBarRedo", "Control+Y", () => this.callbacks.onRedo());

    side.append(menuButton, views, search, this.undoButton, this.redoButton);
    return side;
  }

  private centreRegion(): HTMLElement {
    const centre = el("div", "vmr-top-center", { [DRAG_REGION]: true });
    const projects = t("topBarProjects");
    const brand = el("button", "vmr-brand-btn", { type: "button", title: projects, "aria-label": `Velmora · ${projects}` });
    const mark = el("span", "vmr-brand-mark");
    mark.append(icon("brand", 15));
    brand.append(mark, el("span", "vmr-brand-name", undefined, "Velmora"));
    brand.addEventListener("click", () => this.callbacks.onOpenProjects());

    const title = el(
      "span",
      "vmr-doc-title-name",
      { tabindex: 0, role: "button", title: t("renameDocumentTooltip") },
      displayTitle(this.documentTitle, this.isDirty),
    );
    title.addEventListener("dblclick", (event) => {
      event.stopPropagation();
      this.startRenaming();
    });
    title.addEventListener("keydown", (event) => {
      if (event.key !== "F2" && event.key !== "Enter") return;
      event.preventDefault();
      this.startRenaming();
    });
    this.titleElement = title;

    centre.append(brand, el("span", "vmr-doc-title-sep", { "aria-hidden": "true", [DRAG_REGION]: true }, " - "), title);
    // Made whether or not there is a label yet, so a label set later has its place; hidden while empty.
    this.pageParts = [
      el("span", "vmr-doc-title-sep", { "aria-hidden": "true", [DRAG_REGION]: true }, " / "),
      el("span", "vmr-doc-title-page", { [DRAG_REGION]: true }, this.pageLabel),
    ];
    for (const part of this.pageParts) part.hidden = this.pageLabel === "";
    centre.append(...this.pageParts);
    return centre;
  }

  private windowControls(): HTMLElement {
    const controls = el("div", "vmr-window-controls");
    const make = (kind: keyof typeof WINDOW_GLYPHS, key: string, run: () => void): HTMLButtonElement => {
      const b = el("button", `vmr-win-btn vmr-win-${kind}`, { type: "button", title: t(key), "aria-label": t(key) });
      b.append(windowGlyph(kind));
      b.addEventListener("click", run);
      return b;
    };
    controls.append(
      make("min", "windowMinimize", () => this.windowCommand("minimizeWindow")),
      make("max", "windowMaximize", () => this.windowCommand("maximizeWindow")),
      make("close", "windowClose", () => this.closeWindow()),
    );
    return controls;
  }

  // A window command the host refuses (or does not have yet) is a warning,
  // never an unhandled rejection; the bar reports whether it was sent.
  private windowCommand(name: WindowCommand, onRefused?: () => void): boolean {
    const bridge: HostBridge = getHostBridge();
    if (!bridge.has(name)) return false;
    let pending: Promise<unknown>;
    try {
      pending = Promise.resolve(bridge[name]());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.catch((error: unknown) => {
      console.warn(`[VMR] Window command ${name} failed:`, error);
      onRefused?.();
    });
    return true;
  }

  private closeWindow(): void {
    const quit = (): void => this.callbacks.onMenuAction("quit-app");
    if (!this.windowCommand("closeWindow", quit)) quit();
  }

  // The shell toggles maximised itself on a double press in a drag region, so
  // with its bridge the page must not toggle a second time.
  private onBarDoubleClick(event: MouseEvent): void {
    const target = event.target instanceof Element ? event.target : null;
    if (!target || this.isOnControl(target)) return;
    if (getHostBridge().kind === "shell") return;
    this.windowCommand("maximizeWindow");
  }

  private isOnControl(target: Element): boolean {
    for (let node: Element | null = target; node && node !== this.element; node = node.parentElement) {
      if (node.matches(NO_DRAG_CONTROLS) || (node instanceof HTMLElement && node.isContentEditable)) return true;
    }
    return false;
  }

  private openMenu(button: HTMLButtonElement): void {
    const keyboard = document.activeElement === button;
    const menu = el("div", "vmr-quick-menu", { role: "menu", "aria-label": t("topBarFileAndMenu"), "data-vmr-no-drag": true });
    const items: HTMLButtonElement[] = [];
    for (const entry of MENU) {
      if (entry === "separator") {
        menu.append(el("div", "vmr-quick-menu-sep", { role: "separator" }));
        continue;
      }
      const item = el("button", "vmr-quick-menu-item", { type: "button", role: "menuitem", tabindex: -1 });
      item.append(el("span", undefined, undefined, t(entry.key)));
      if (entry.shortcut) item.append(kbd(entry.shortcut));
      item.addEventListener("mouseenter", () => item.focus());
      item.addEventListener("click", () => {
        this.closeMenu(false);
        this.callbacks.onMenuAction(entry.action);
      });
      items.push(item);
      menu.append(item);
    }
    menu.addEventListener("keydown", (event) => this.onMenuKey(event, items));
    const barRect = this.element.getBoundingClientRect();
    const rect = button.getBoundingClientRect();
    menu.style.top = `${rect.bottom - barRect.top}px`;
    if (getI18n().getDirection() === "rtl") menu.style.right = `${Math.max(0, barRect.width - (rect.right - barRect.left))}px`;
    else menu.style.left = `${Math.max(0, rect.left - barRect.left)}px`;
    this.element.append(menu);
    this.menu = { element: menu, button };
    button.setAttribute("aria-expanded", "true");
    if (keyboard) items[0]?.focus();
  }

  private onMenuKey(event: KeyboardEvent, items: HTMLButtonElement[]): void {
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const focus = (index: number): void => items[(index + items.length) % items.length]?.focus();
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        focus(at + 1);
        break;
      case "ArrowUp":
        event.preventDefault();
        focus(at < 0 ? items.length - 1 : at - 1);
        break;
      case "Home":
        event.preventDefault();
        focus(0);
        break;
      case "End":
        event.preventDefault();
        focus(items.length - 1);
        break;
      case "Escape":
        event.preventDefault();
        event.stopPropagation();
        this.closeMenu(true);
        break;
      case "Tab":
        this.closeMenu(false);
        break;
    }
  }

  private closeMenu(returnFocus: boolean): void {
    const menu = this.menu;
    if (!menu) return;
    this.menu = null;
    menu.element.remove();
    menu.button.setAttribute("aria-expanded", "false");
    if (returnFocus) menu.button.focus();
  }
}
