// The floating formatting toolbar over a selection on a page: font family,
// size, bold, alignment and quick style, each reported to the controller.
// The user can drag it by its handle; from then on it comes back where it was
// put, pulled inside the window when the window has become smaller.
import { getI18n, t } from "../i18n/i18n.ts";
import { el, icon, iconButton } from "./kit.ts";

export type HudAlign = "right" | "justify" | "center";
/** A paragraph style's id. */
export type QuickStyle = string;

export interface FontChoice {
  family: string;
  label: string;
}

export interface ActionHudCallbacks {
  onFontChange(family: string): void;
  onSizeChange(sizePt: number): void;
  onWeightChange(bold: boolean, weight: 400 | 700): void;
  onAlignChange(align: HudAlign): void;
  onStyleChange(style: QuickStyle): void;
  onDismiss(): void;
}

export interface StyleChoice {
  id: string;
  name: string;
}

export interface ActionHudServices {
  // The page's font registry: every family with its label.
  fonts(): readonly FontChoice[];
  // The document's paragraph styles; without it the four quick styles.
  styles?(): readonly StyleChoice[];
}

export interface HudStartState {
  size?: number;
  bold?: boolean;
  fontWeight?: string | number;
  font_weight?: number;
  align?: string;
  style?: string;
  font?: string;
  /** The line the toolbar must leave visible (viewport pixels): it goes above it, or below when there is no room. */
  line?: { top: number; bottom: number };
}

export const DEFAULT_FONT_FAMILY = "Frank Ruhl Libre";
export const MIN_SIZE = 6;
export const MAX_SIZE = 150;

const QUICK_STYLES: readonly StyleChoice[] = [
  { id: "gemara", name: "גמרא" },
  { id: "rashi", name: 'רש"י' },
  { id: "tosafot", name: "תוספות" },
  { id: "heading", name: "כותרת" },
];
// Space kept between the toolbar and the line it leaves visible.
const LINE_GAP = 8;
const ALIGN_VIEW: Readonly<Record<HudAlign, { icon: string; key: string; next: HudAlign }>> = {
  right: { icon: "alignRight", key: "hudAlignRight", next: "justify" },
  justify: { icon: "alignJustify", key: "hudAlignJustify", next: "center" },
  center: { icon: "alignCenter", key: "hudAlignCenter", next: "right" },
};
const FALLBACK_SIZE = { width: 380, height: 42 };

// The size field's text as a size: the whole number of its leading digits
// (after spaces and a sign), so "12pt" reads 12; null when there is no such
// number or it lies outside the sizes offered.
export function readSizeField(text: string): number | null {
  const match = /^\s*([+-]?\d+)/.exec(text);
  if (!match) return null;
  const value = Number.parseInt(match[1]!, 10);
  return value >= MIN_SIZE && value <= MAX_SIZE ? value : null;
}

const clamp = (value: number, low: number, high: number): number => Math.max(low, Math.min(value, high));

export interface HudPlacement {
  pointer: { x: number; y: number };
  hud: { width: number; height: number };
  window: { width: number; height: number };
  // Where the user last dragged it, when they did.
  custom: { left: number; top: number } | null;
  // The line with the caret or the selection; the pointer's row when not given.
  line?: { top: number; bottom: number };
}

const overlaps = (top: number, height: number, line: { top: number; bottom: number }): boolean => top < line.bottom && top + height > line.top;

export function placeHud({ pointer, hud, window: win, custom, line }: HudPlacement): { left: number; top: number } {
  const maxLeft = Math.max(10, win.width - hud.width - 10);
  const maxTop = Math.max(45, win.height - hud.height - 10);
  const row = line ?? { top: pointer.y - 16, bottom: pointer.y + 16 };
  if (custom) {
    const top = clamp(custom.top, 45, maxTop);
    // Put where the user left it, unless that covers the line being worked on.
    if (!overlaps(top, hud.height, row)) return { left: clamp(custom.left, 10, maxLeft), top };
  }
  const above = row.top - LINE_GAP - hud.height;
  const top = above >= 50 ? above : Math.min(row.bottom + LINE_GAP, maxTop);
  const left = clamp((custom ? custom.left : pointer.x - hud.width / 2), 10, maxLeft);
  return { left, top };
}

function isBoldState(state: HudStartState): boolean | undefined {
  if (typeof state.bold === "boolean") return state.bold;
  const weight = state.fontWeight;
  if (weight !== undefined && weight !== null) return weight === "bold" || weight === "700" || (typeof weight === "number" && weight >= 700);
  if (typeof state.font_weight === "number") return state.font_weight >= 700;
  return undefined;
}

export class ActionHud {
  readonly element: HTMLDivElement;
  private readonly callbacks: ActionHudCallbacks;
  private readonly services: ActionHudServices;
  private isVisible = false;
  private currentSize = 14;
  private isBold = false;
  private currentAlign = "right";
  private currentStyle: QuickStyle = "gemara";
  private currentFont = "";
  private drag: { pointerId: number; x: number; y: number; left: number; top: number } | null = null;
  private custom: { left: number; top: number } | null = null;
  private handle: HTMLElement | null = null;

  constructor(callbacks: ActionHudCallbacks, services: ActionHudServices) {
    this.callbacks = callbacks;
    this.services = services;
    this.element = el("div", "vmr-action-hud", { role: "toolbar", hidden: true });
    window.addEventListener("pointermove", (event) => this.onDragMove(event));
    window.addEventListener("pointerup", () => this.endDrag());
    window.addEventListener("pointercancel", () => this.endDrag());
    window.addEventListener("keydown", (event) => {
      if (event.key !== "Escape" || !this.isVisible) return;
      this.hide();
      this.callbacks.onDismiss();
    });
    getI18n().onChange(() => {
      if (this.isVisible) this.build();
    });
    document.body.append(this.element);
  }

  showAt(x: number, y: number, state: HudStartState = {}): void {
    if (typeof state.size === "number" && Number.isFinite(state.size)) this.currentSize = clamp(Math.round(state.size), MIN_SIZE, MAX_SIZE);
    const bold = isBoldState(state);
    if (bold !== undefined) this.isBold = bold;
    if (typeof state.align === "string") this.currentAlign = state.align;
    if (typeof state.style === "string") this.currentStyle = state.style;
    if (typeof state.font === "string") this.currentFont = state.font;
    this.build();
    this.element.hidden = false;
    this.isVisible = true;
    const rect = this.element.getBoundingClientRect();
    const measured = rect.width > 0 && rect.height > 0;
    const { left, top } = placeHud({
      pointer: { x, y },
      hud: measured ? { width: rect.width, height: rect.height } : FALLBACK_SIZE,
      window: { width: window.innerWidth, height: window.innerHeight },
      custom: this.custom,
      ...(state.line ? { line: state.line } : {}),
    });
    this.moveTo(left, top);
  }

  /** Moves the open toolbar off `line` (viewport pixels) when it covers it, keeping its side. */
  keepClearOf(line: { top: number; bottom: number }): void {
    if (!this.isVisible || this.drag) return;
    const rect = this.element.getBoundingClientRect();
    if (!(rect.height > 0) || !overlaps(rect.top, rect.height, line)) return;
    const { top } = placeHud({
      pointer: { x: rect.left + rect.width / 2, y: (line.top + line.bottom) / 2 },
      hud: { width: rect.width, height: rect.height },
      window: { width: window.innerWidth, height: window.innerHeight },
      custom: { left: rect.left, top: rect.top },
      line,
    });
    this.moveTo(rect.left, top);
  }

  hide(): void {
    this.endDrag();
    this.isVisible = false;
    this.element.hidden = true;
  }

  getIsOpen(): boolean {
    return this.isVisible;
  }

  private moveTo(left: number, top: number): void {
    this.element.style.left = `${left}px`;
    this.element.style.top = `${top}px`;
  }

  private divider(): HTMLElement {
    return el("span", "vmr-hud-divider", { "aria-hidden": "true" });
  }

  private build(): void {
    const hud = this.element;
    hud.setAttribute("dir", getI18n().getDirection());
    hud.setAttribute("aria-label", t("hudQuickStyle"));

    const handle = el("span", "vmr-hud-drag-handle", { title: "גרור להזזת הסרגל לכל מקום במסך" });
    handle.append(icon("layers", 14));
    handle.addEventListener("pointerdown", (event) => this.startDrag(event));
    this.handle = handle;

    hud.replaceChildren(
      handle,
      this.divider(),
      this.fontChoice(),
      this.divider(),
      ...this.sizeControls(),
      this.divider(),
      this.boldButton(),
      this.alignButton(),
      this.divider(),
      this.styleChoice(),
      this.divider(),
      this.closeButton(),
    );
  }

  private fontChoice(): HTMLSelectElement {
    const family = this.currentFont !== "" ? this.currentFont : DEFAULT_FONT_FAMILY;
    const fonts = [...this.services.fonts()];
    // The family in use is always offered, so the choice shows what the text has.
    if (!fonts.some((font) => font.family === family)) fonts.unshift({ family, label: family });
    const select = el("select", "vmr-select vmr-hud-font", { "aria-label": t("hudFont"), title: t("hudFont") });
    for (const font of fonts) select.append(el("option", undefined, { value: font.family }, font.label));
    select.value = family;
    select.addEventListener("change", () => {
      this.currentFont = select.value;
      this.callbacks.onFontChange(select.value);
    });
    return select;
  }

  private sizeControls(): HTMLElement[] {
    const field = el("input", "vmr-input vmr-input-number vmr-hud-size", { type: "text", "aria-label": t("inspFontSize") });
    const show = (): void => {
      field.value = `${this.currentSize}pt`;
    };
    const step = (delta: number): void => {
      this.currentSize = clamp(this.currentSize + delta, MIN_SIZE, MAX_SIZE);
      show();
      this.callbacks.onSizeChange(this.currentSize);
    };
    field.addEventListener("change", () => {
      const size = readSizeField(field.value);
      if (size !== null) {
        this.currentSize = size;
        this.callbacks.onSizeChange(size);
      }
      show();
    });
    show();
    const smaller = iconButton("minus", t("hudSmaller"), () => step(-1), { className: "vmr-hud-btn", size: 14 });
    const larger = iconButton("plus", t("hudLarger"), () => step(1), { className: "vmr-hud-btn", size: 14 });
    return [smaller, field, larger];
  }

  private boldButton(): HTMLButtonElement {
    const bold = iconButton("bold", t("hudBold"), undefined, { className: "vmr-hud-btn", size: 15 });
    bold.setAttribute("aria-pressed", String(this.isBold));
    bold.addEventListener("click", () => {
      this.isBold = !this.isBold;
      bold.setAttribute("aria-pressed", String(this.isBold));
      this.callbacks.onWeightChange(this.isBold, this.isBold ? 700 : 400);
    });
    return bold;
  }

  private alignButton(): HTMLButtonElement {
    const align = el("button", "vmr-hud-btn", { type: "button" });
    const paint = (): void => {
      const view = ALIGN_VIEW[this.currentAlign as HudAlign] ?? ALIGN_VIEW.right;
      const label = `${t("hudAlignTitle")}: ${t(view.key)}`;
      align.title = label;
      align.setAttribute("aria-label", label);
      align.replaceChildren(icon(view.icon, 15));
    };
    align.addEventListener("click", () => {
      const next = ALIGN_VIEW[this.currentAlign as HudAlign]?.next ?? "right";
      this.currentAlign = next;
      paint();
      this.callbacks.onAlignChange(next);
    });
    paint();
    return align;
  }

  private styleChoice(): HTMLSelectElement {
    const select = el("select", "vmr-select vmr-hud-style", { "aria-label": t("hudQuickStyle"), title: t("hudQuickStyle") });
    const choices = this.services.styles?.() ?? QUICK_STYLES;
    for (const { id, name } of choices) select.append(el("option", undefined, { value: id }, name));
    if (!choices.some(({ id }) => id === this.currentStyle)) select.append(el("option", undefined, { value: this.currentStyle }, this.currentStyle));
    select.value = this.currentStyle;
    select.addEventListener("change", () => {
      this.currentStyle = select.value as QuickStyle;
      this.callbacks.onStyleChange(this.currentStyle);
    });
    return select;
  }

  private closeButton(): HTMLButtonElement {
    const label = "סגירת סרגל צף (Esc)";
    return iconButton(
      "close",
      label,
      () => {
        this.hide();
        this.callbacks.onDismiss();
      },
      { className: "vmr-hud-btn vmr-hud-close", size: 14 },
    );
  }

  private startDrag(event: PointerEvent): void {
    if (event.button !== 0) return;
    event.preventDefault();
    const rect = this.element.getBoundingClientRect();
    this.drag = { pointerId: event.pointerId, x: event.clientX, y: event.clientY, left: rect.left, top: rect.top };
    this.element.style.cursor = "grabbing";
    if (this.handle) this.handle.style.cursor = "grabbing";
  }

  private onDragMove(event: PointerEvent): void {
    const drag = this.drag;
    if (!drag || event.pointerId !== drag.pointerId) return;
    const rect = this.element.getBoundingClientRect();
    const left = clamp(drag.left + event.clientX - drag.x, 5, Math.max(5, window.innerWidth - rect.width - 5));
    const top = clamp(drag.top + event.clientY - drag.y, 40, Math.max(40, window.innerHeight - rect.height - 5));
    this.moveTo(left, top);
    this.custom = { left, top };
  }

  private endDrag(): void {
    if (!this.drag) return;
    this.drag = null;
    this.element.style.cursor = "";
    if (this.handle) this.handle.style.cursor = "";
  }
}
