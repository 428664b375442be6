// The kit every screen builds its controls with: structure, attributes, roles
// and event wiring only; the look comes from the style sheet's classes.
import { renderIcon } from "./icons.ts";

export type AttrValue = string | number | boolean | null | undefined;
export type Attrs = Readonly<Record<string, AttrValue>>;

export function setAttrs(element: Element, attrs: Attrs | undefined): void {
  if (!attrs) return;
  for (const [name, value] of Object.entries(attrs)) {
    if (value === null || value === undefined || value === false) continue;
    element.setAttribute(name, value === true ? "" : String(value));
  }
}

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className?: string,
  attrs?: Attrs,
  text?: string,
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className) element.className = className;
  setAttrs(element, attrs);
  if (text !== undefined) element.textContent = text;
  return element;
}

// The icon's markup comes only from the fixed drawings, never from data.
// Each drawing is parsed once per size and cloned after, since lists of many
// cards ask for the same few icons again on every refill.
const parsedIcons = new Map<string, HTMLElement>();

export function icon(name: string, size = 16): HTMLElement {
  const id = `${name}:${size}`;
  let parsed = parsedIcons.get(id);
  if (!parsed || parsed.ownerDocument !== document) {
    const holder = document.createElement("template");
    holder.innerHTML = renderIcon(name, size);
    // Taken into this document: a template's content belongs to a document
    // of its own, and a drawing kept there would never match the check above.
    parsed = document.importNode(holder.content.firstElementChild!, true) as HTMLElement;
    parsed.setAttribute("aria-hidden", "true");
    parsedIcons.set(id, parsed);
  }
  return parsed.cloneNode(true) as HTMLElement;
}

export interface ButtonOptions {
  className?: string;
  attrs?: Attrs;
  icon?: string;
  iconSize?: number;
  onClick?: (event: MouseEvent) => void;
}

export function button(label: string, options: ButtonOptions = {}): HTMLButtonElement {
  const b = el("button", options.className ?? "vmr-btn", { type: "button" });
  setAttrs(b, options.attrs);
  if (options.icon) b.append(icon(options.icon, options.iconSize ?? 16));
  if (label !== "") b.append(el("span", "vmr-btn-label", undefined, label));
  if (options.onClick) b.addEventListener("click", options.onClick);
  return b;
}

export interface IconButtonOptions {
  className?: string;
  attrs?: Attrs;
  size?: number;
}

export function iconButton(
  name: string,
  label: string,
  onClick?: (event: MouseEvent) => void,
  options: IconButtonOptions = {},
): HTMLButtonElement {
  const b = el("button", options.className ?? "vmr-icon-btn", { type: "button", "aria-label": label, title: label });
  setAttrs(b, options.attrs);
  b.append(icon(name, options.size ?? 18));
  if (onClick) b.addEventListener("click", onClick);
  return b;
}

export function kbd(text: string): HTMLElement {
  return el("kbd", "vmr-kbd", { dir: "ltr" }, text);
}

export function randomId(prefix: string, length = 7): string {
  const digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  let out = prefix;
  for (let i = 0; i < length; i++) out += digits[Math.floor(Math.random() * 36)];
  return out;
}

export interface SwitchOptions {
  description?: string;
  disabled?: boolean;
  focusKey?: string;
}

export function switchRow(
  label: string,
  checked: boolean,
  onChange: (checked: boolean) => void,
  options: SwitchOptions = {},
): HTMLDivElement {
  const row = el("div", "vmr-switch-row");
  const labelId = randomId("vmr-sw-");
  const text = el("span", "vmr-switch-text");
  text.append(el("span", undefined, { id: labelId }, label));
  if (options.description !== undefined) text.append(el("span", "vmr-switch-desc", undefined, options.description));
  const toggle = el("button", "vmr-switch", {
    type: "button",
    role: "switch",
    "aria-checked": checked ? "true" : "false",
    "aria-labelledby": labelId,
    disabled: options.disabled === true,
    "data-focus-key": options.focusKey,
  });
  toggle.addEventListener("click", () => {
    const next = toggle.getAttribute("aria-checked") !== "true";
    toggle.setAttribute("aria-checked", next ? "true" : "false");
    onChange(next);
  });
  row.append(text, toggle);
  return row;
}

export interface SegmentOption {
  id: string;
  label: string;
  icon?: string;
  title?: string;
}

export interface SegmentSettings {
  fill?: boolean;
  iconOnly?: boolean;
  focusPrefix?: string;
}

export function segmented(
  ariaLabel: string,
  options: readonly SegmentOption[],
  selected: string,
  onSelect: (id: string) => void,
  settings: SegmentSettings = {},
): HTMLDivElement {
  const root = el("div", settings.fill ? "vmr-seg vmr-seg-fill" : "vmr-seg", { role: "group", "aria-label": ariaLabel });
  const buttons: HTMLButtonElement[] = [];
  for (const option of options) {
    const title = option.title ?? (settings.iconOnly ? option.label : undefined);
    const b = el("button", "vmr-seg-btn", {
      type: "button",
      "aria-pressed": option.id === selected ? "true" : "false",
      "aria-label": settings.iconOnly ? option.label : undefined,
      title,
      "data-focus-key": settings.focusPrefix !== undefined ? `${settings.focusPrefix}-${option.id}` : undefined,
    });
    if (option.icon) b.append(icon(option.icon, 17));
    if (!settings.iconOnly) b.append(el("span", undefined, undefined, option.label));
    b.addEventListener("click", () => {
      for (const other of buttons) other.setAttribute("aria-pressed", other === b ? "true" : "false");
      onSelect(option.id);
    });
    buttons.push(b);
    root.append(b);
  }
  return root;
}

export function group(title: string, children: Element | readonly Element[], description?: string): HTMLElement {
  const section = el("section", "vmr-group");
  const head = el("div", "vmr-group-head");
  head.append(el("h3", undefined, undefined, title));
  if (description !== undefined) head.append(el("p", undefined, undefined, description));
  section.append(head);
  section.append(...(Array.isArray(children) ? children : [children as Element]));
  return section;
}

export interface SelectOption {
  value: string;
  label: string;
}

export function selectField(
  ariaLabel: string,
  options: readonly SelectOption[],
  selected: string,
  onChange: (value: string) => void,
  attrs?: Attrs,
): HTMLSelectElement {
  const select = el("select", "vmr-select", { "aria-label": ariaLabel });
  setAttrs(select, attrs);
  for (const option of options) {
    const o = el("option", undefined, { value: option.value }, option.label);
    if (option.value === selected) o.selected = true;
    select.append(o);
  }
  if (options.some((option) => option.value === selected)) select.value = selected;
  select.addEventListener("change", () => onChange(select.value));
  return select;
}
