// What a plugin's worker may ask of the page. A worker's message is outside
// input: it is checked field by field into a request, or dropped, before the
// engine carries it out through the same permission rule as the worker's own.
import { isObject } from "../document/types.ts";
import type { PluginParagraph } from "./storyMerge.ts";

export const VIEW_MODES = ["canvas", "split", "story"] as const;
export type PluginViewMode = (typeof VIEW_MODES)[number];

export const MIN_ZOOM = 25;
export const MAX_ZOOM = 400;

export type WorkerRequest =
  | { type: "registerCommand"; id: string; title: string; category?: string; shortcut?: string }
  | { type: "unregisterCommand"; id: string }
  | { type: "showToast"; msg: string; isError: boolean }
  | { type: "loadStory"; paragraphs: PluginParagraph[] }
  | { type: "replaceSelection"; text: string }
  | { type: "setViewMode"; mode: PluginViewMode }
  | { type: "scrollToPage"; index: number }
  | { type: "setZoom"; percent: number }
  | { type: "toggleMarginsGuide" }
  | { type: "toggleBaselineGuide" }
  | { type: "error"; message: string }
  | { type: "ready" }
  | { type: "tooLarge"; request: DocumentRequest };

/** The requests that carry document text, which are bounded in size but never cut. */
export type DocumentRequest = "loadStory" | "replaceSelection";

/** The longest name (a command's id, title, category or shortcut) a worker may give, in UTF-16 units. */
export const MAX_NAME_LENGTH = 256;
/** The longest message (a toast, an error) a worker may give; the document's own texts are not cut. */
export const MAX_MESSAGE_LENGTH = 4096;

/**
 * The most a message may carry into the document, in UTF-16 units: a story
 * counts its ids, texts and styles and one unit per element of its list, a
 * replacement its text. 32 Mi units (64 MiB as the page holds them) is some
 * five times the story of a 600-page book of pointed text with commentaries.
 * A larger message is refused whole, never cut, as cutting would lose text.
 */
export const MAX_DOCUMENT_MESSAGE_LENGTH = 32 * 1024 * 1024;

/** Why a request carrying too much document text was refused; the worker's own check gives the plugin the same text. */
export function tooLargeText(request: DocumentRequest): string {
  return `${request} carries more than ${MAX_DOCUMENT_MESSAGE_LENGTH} characters and was refused; the document is unchanged.`;
}

/** The text cut to `limit` UTF-16 units, never inside a surrogate pair, with "…" when cut. */
export function cutText(value: string, limit: number): string {
  if (value.length <= limit) return value;
  let end = limit;
  const last = value.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return value.slice(0, end) + "…";
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const name = (value: unknown): string | undefined => {
  const t = text(value);
  return t === undefined ? undefined : cutText(t, MAX_NAME_LENGTH);
};
const message = (value: unknown): string | undefined => {
  const t = text(value);
  return t === undefined ? undefined : cutText(t, MAX_MESSAGE_LENGTH);
};

// A worker's value as text without running anything of it: a cloned object
// can carry an own "toString" that is no function, which String() throws on.
function shownText(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === null || value === undefined) return "";
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "bigint") return String(value);
  return Object.prototype.toString.call(value);
}

/**
 * How many messages a worker may send: a burst of `burst`, refilled at
 * `perSecond`. Beyond it messages are dropped unread; `take` tells, once per
 * budget, when the first is dropped, so the page notes it once.
 */
export class MessageBudget {
  private tokens: number;
  private last: number;
  private noted = false;
  constructor(
    private readonly perSecond = 200,
    private readonly burst = 400,
    now = 0,
  ) {
    this.tokens = burst;
    this.last = now;
  }
  /** "take" when the message may be read, "drop" when not, "first-drop" for the first one dropped. */
  take(now: number): "take" | "drop" | "first-drop" {
    const elapsed = Math.max(0, now - this.last) / 1000;
    this.last = Math.max(this.last, now);
    this.tokens = Math.min(this.burst, this.tokens + elapsed * this.perSecond);
    if (this.tokens >= 1) {
      this.tokens -= 1;
      return "take";
    }
    if (this.noted) return "drop";
    this.noted = true;
    return "first-drop";
  }
}

const textLength = (value: unknown): number => (typeof value === "string" ? value.length : 0);

// Whether a story list is within the bound, counted before anything of it is copied.
function storyWithinBound(list: readonly unknown[]): boolean {
  let size = list.length;
  if (size > MAX_DOCUMENT_MESSAGE_LENGTH) return false;
  for (const p of list) {
    if (!isObject(p)) continue;
    size += textLength(p["id"]) + textLength(p["text"]) + textLength(p["styleId"]);
    if (size > MAX_DOCUMENT_MESSAGE_LENGTH) return false;
  }
  return true;
}

function paragraphs(value: unknown): PluginParagraph[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const seen = new Set<string>();
  const result: PluginParagraph[] = [];
  for (const p of value) {
    if (!isObject(p)) continue;
    const { id, text: body, styleId } = p;
    // One id twice would give the story two paragraphs the host cannot tell apart.
    if (typeof id !== "string" || typeof body !== "string" || typeof styleId !== "string" || seen.has(id)) continue;
    seen.add(id);
    result.push({ id, text: body, styleId });
  }
  return result;
}

/**
 * The request a worker's message makes, or undefined for one to drop.
 * `pageCount` bounds a page index; a zoom is clamped to the canvas's range.
 */
export function readWorkerMessage(data: unknown, pageCount: number): WorkerRequest | undefined {
  if (!isObject(data) || typeof data["type"] !== "string") return undefined;
  const payload = isObject(data["payload"]) ? data["payload"] : {};
  switch (data["type"]) {
    case "registerCommand": {
      const id = name(payload["id"]);
      if (!id) return undefined;
      const request: WorkerRequest = { type: "registerCommand", id, title: name(payload["title"]) || id };
      const category = name(payload["category"]);
      const shortcut = name(payload["shortcut"]);
      if (category) request.category = category;
      if (shortcut) request.shortcut = shortcut;
      return request;
    }
    case "unregisterCommand": {
      const id = name(payload["id"]);
      return id ? { type: "unregisterCommand", id } : undefined;
    }
    case "showToast": {
      const msg = message(payload["msg"]);
      return msg !== undefined ? { type: "showToast", msg, isError: payload["isError"] === true } : undefined;
    }
    case "loadStory": {
      const given = payload["paragraphs"];
      if (Array.isArray(given) && !storyWithinBound(given)) return { type: "tooLarge", request: "loadStory" };
      const list = paragraphs(given);
      return list ? { type: "loadStory", paragraphs: list } : undefined;
    }
    case "replaceSelection": {
      const replacement = text(payload["text"]);
      if (replacement !== undefined && replacement.length > MAX_DOCUMENT_MESSAGE_LENGTH) return { type: "tooLarge", request: "replaceSelection" };
      return replacement !== undefined ? { type: "replaceSelection", text: replacement } : undefined;
    }
    case "setViewMode": {
      const mode = payload["mode"];
      return (VIEW_MODES as readonly unknown[]).includes(mode) ? { type: "setViewMode", mode: mode as PluginViewMode } : undefined;
    }
    case "scrollToPage": {
      const index = payload["index"];
      return Number.isInteger(index) && (index as number) >= 0 && (index as number) < pageCount ? { type: "scrollToPage", index: index as number } : undefined;
    }
    case "setZoom": {
      const percent = payload["percent"];
      if (typeof percent !== "number" || !Number.isFinite(percent)) return undefined;
      return { type: "setZoom", percent: Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, percent)) };
    }
    case "toggleMarginsGuide":
    case "toggleBaselineGuide":
    case "ready":
      return { type: data["type"] };
    case "error":
      return { type: "error", message: cutText(shownText(payload["message"]), MAX_MESSAGE_LENGTH) };
    default:
      return undefined;
  }
}

/** The permission and the page's action text for each request that needs one. */
export const REQUEST_PERMISSIONS: Readonly<Partial<Record<WorkerRequest["type"], readonly [permission: string, action: string]>>> = {
  registerCommand: ["ui:commands", "register commands"],
  showToast: ["ui:notifications", "display toasts"],
  loadStory: ["document:write", "modify document story"],
  replaceSelection: ["document:write", "replace selection"],
  scrollToPage: ["canvas:navigate", "navigate canvas pages"],
  setZoom: ["canvas:navigate", "change zoom level"],
  toggleMarginsGuide: ["canvas:navigate", "toggle margins guide"],
  toggleBaselineGuide: ["canvas:navigate", "toggle baseline guide"],
};
