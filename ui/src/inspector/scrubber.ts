// The inspector's number field: a text box for a value with a unit, whose
// label can be dragged sideways to change the value. A value reaches its
// callback only when it differs from the last one committed, since every
// commit marks the document changed and asks for a new layout.
import { t } from "../i18n/i18n.ts";
import { el, randomId } from "../ui/kit.ts";

const NUMBER_IN_TEXT = /-?\d+(?:\.\d+)?/;

/** The first number in the text (a comma read as the point), or null. */
export function parseScrubberValue(text: string): number | null {
  if (typeof text !== "string") return null;
  const match = NUMBER_IN_TEXT.exec(text.replace(",", "."));
  if (!match) return null;
  const value = Number(match[0]);
  return Number.isFinite(value) ? value : null;
}

const oneDecimal = (value: number): number => Math.round(value * 10) / 10 + 0;

/** The value held to [min, max] and rounded to one decimal; a value that is no number goes to min. */
export function clampScrubberValue(value: number, min: number, max: number): number {
  if (Number.isNaN(value)) return oneDecimal(min);
  return oneDecimal(Math.min(max, Math.max(min, value)));
}

/** The value rounded to one decimal, a blank and the unit. */
export function formatScrubberValue(value: number, unit: string): string {
  const number = String(oneDecimal(value));
  return unit === "" ? number : `${number} ${unit}`;
}

// Keys that edit or move without inserting anything.
const PASSING_KEYS: ReadonlySet<string> = new Set(["Backspace", "Delete", "Tab", "Escape", "Enter", "ArrowLeft", "ArrowRight", "Home", "End"]);

export interface ScrubberKey {
  key: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
}

/** The field's text now, and the part of it that the key would replace. */
export interface FieldText {
  value: string;
  selectionStart: number;
  selectionEnd: number;
}

/** Whether a key may reach the field: digits, one point, and keys that insert nothing. */
export function scrubberKeyAllowed(event: ScrubberKey, field: FieldText): boolean {
  if (PASSING_KEYS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey) return true;
  if (/^[0-9]$/.test(event.key)) return true;
  if (event.key !== ".") return false;
  const point = field.value.indexOf(".");
  return point < 0 || (point >= field.selectionStart && point < field.selectionEnd);
}

/** The text held to digits and its first point. */
export function cleanScrubberText(text: string): string {
  let seenPoint = false;
  let out = "";
  for (const ch of text) {
    if (ch >= "0" && ch <= "9") out += ch;
    else if (ch === "." && !seenPoint) {
      seenPoint = true;
      out += ch;
    }
  }
  return out;
}

/** The value a drag shows: one step for every 3 px moved towards the end of the reading direction. */
export function dragValue(startValue: number, startX: number, x: number, direction: "rtl" | "ltr", min: number, max: number): number {
  const travel = direction === "rtl" ? startX - x : x - startX;
  return clampScrubberValue(startValue + Math.round(travel / 3), min, max);
}

export interface ScrubberOptions {
  label: string;
  value: number;
  unit: string;
  min: number;
  max: number;
  onCommit: (value: number) => void;
  /** The panel's writing direction, which sets which way a drag raises the value. */
  direction: "rtl" | "ltr";
  focusKey?: string;
}

export function createScrubber(options: ScrubberOptions): HTMLElement {
  const { min, max, unit } = options;
  let committed = clampScrubberValue(options.value, min, max);
  const fieldId = randomId("vmr-scrub-");
  const root = el("div", "vmr-field");
  const label = el("label", "vmr-field-label vmr-scrub", { for: fieldId, title: t("inspScrubHint") }, options.label);
  const box = el("div", "vmr-field-box");
  const input = el("input", undefined, {
    id: fieldId,
    type: "text",
    inputmode: "decimal",
    dir: "ltr",
    autocomplete: "off",
    "data-focus-key": options.focusKey,
  });
  const show = (value: number) => {
    input.value = formatScrubberValue(value, "");
  };
  show(committed);
  box.append(input);
  if (unit !== "") box.append(el("span", "vmr-field-unit", undefined, unit));
  root.append(label, box);

  const commit = (value: number) => {
    const next = clampScrubberValue(value, min, max);
    show(next);
    if (next === committed) return;
    committed = next;
    options.onCommit(next);
  };
  const current = () => parseScrubberValue(input.value) ?? committed;

  input.addEventListener("change", () => {
    const parsed = parseScrubberValue(input.value);
    if (parsed === null) show(committed);
    else commit(parsed);
  });
  input.addEventListener("keydown", (event) => {
    if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      const step = (event.shiftKey ? 10 : 1) * (event.key === "ArrowUp" ? 1 : -1);
      commit(current() + step);
      return;
    }
    const field = { value: input.value, selectionStart: input.selectionStart ?? 0, selectionEnd: input.selectionEnd ?? 0 };
    if (!scrubberKeyAllowed(event, field)) event.preventDefault();
  });
  // Inserted text (a paste included) is refused whole unless it is all digits and at most the one point:
  // stripping "12,5" to "125" would change the value unseen.
  input.addEventListener("beforeinput", (event) => {
    const data = event.data;
    if (data === null || data === "") return;
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    const kept = input.value.slice(0, start) + input.value.slice(end);
    if (cleanScrubberText(kept + data).length !== kept.length + data.length) event.preventDefault();
  });
  input.addEventListener("input", () => {
    const clean = cleanScrubberText(input.value);
    if (clean !== input.value) input.value = clean;
  });

  label.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    // Captured, the drag keeps its moves and its release when the pointer leaves the label or the window.
    try {
      label.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is already gone: the window's listeners still end the drag.
    }
    const startX = event.clientX;
    const startValue = current();
    const body = document.body;
    const cursor = body.style.cursor;
    body.style.cursor = "ew-resize";
    const move = (e: PointerEvent) => commit(dragValue(startValue, startX, e.clientX, options.direction, min, max));
    const stop = () => {
      body.style.cursor = cursor;
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", stop);
      window.removeEventListener("pointercancel", stop);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", stop);
    window.addEventListener("pointercancel", stop);
  });
  return root;
}
