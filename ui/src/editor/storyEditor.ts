// The story editor: one flow's paragraphs on a contenteditable surface, read
// back into the span model on every input, with its own undo history and find
// and replace. The model mirrors the surface; its paragraphs are frozen values
// that the story it hands out shares, and each edit sends one change notice
// naming the paragraphs it changed, added, removed and moved.
import { codePointLength, sliceByCodePoints } from "../document/codePoints.ts";
import { freezeParagraph } from "../document/frozenParagraph.ts";
import { keptPositions } from "../document/keptOrder.ts";
import type { ParagraphPatch, StoryParagraph, StorySpanFormat } from "../document/types.ts";
import { findAllInParagraphs, findNextInParagraphs, findPrevInParagraphs, type FindMatch, type FindOptions } from "./find.ts";
import { StoryHistory } from "./history.ts";
import { shortcutFor } from "./keys.ts";
import { renderParagraphDom } from "./paragraphDom.ts";
import { cloneParagraph, mergeParagraphs, splitParagraph } from "./paragraphs.ts";
import { insertParagraphsAt, paragraphsFromMarkup, paragraphsFromText } from "./paste.ts";
import { nonOverlappingMatches, replaceRangeInParagraph } from "./replace.ts";
import { ItemWindow } from "../ui/itemWindow.ts";
import { balanceGroups, DEFAULT_GROUP_SIZE, findParagraphElement, groupsBetween, HIDDEN_GROUP_CLASS, isGroupNode, isParagraphNode, nextParagraph, openGroupsAround, openLastGroup, paragraphElementOf, paragraphElements, paragraphIndex, previousParagraph, showInGroups } from "./paragraphList.ts";
import { pointAt, readStorySelection, writeStorySelection } from "./selection.ts";
import type { StorySelection } from "./selectionTypes.ts";
import { splitIdFor } from "./splitId.ts";
import { clearRangeInSpans, formatRangeInSpans, isFormatEmpty, normalizeSpans } from "../document/spans.ts";
import { adoptStrayContent, dedupeParagraphIds, readParagraphElement } from "./surface.ts";
import { SurfaceTracker } from "./surfaceTracker.ts";

export type ToggleProperty = "bold" | "italic" | "underline";
type HistoryListener = (canUndo: boolean, canRedo: boolean) => void;

/** One edit of the story: the story after it, and the ids of the paragraphs it touched. */
export interface StoryChange {
  /** The model's own frozen paragraphs, in order; the array is the listener's. */
  paragraphs: StoryParagraph[];
  changed: ReadonlySet<string>;
  added: ReadonlySet<string>;
  removed: ReadonlySet<string>;
  moved: ReadonlySet<string>;
}

const NO_IDS: ReadonlySet<string> = new Set();

/**
 * What differs from `before` to `after`, by id and by object: a paragraph of
 * both that is another object changed; one out of the longest run kept in
 * order moved.
 */
export function storyDelta(before: readonly StoryParagraph[], after: readonly StoryParagraph[]): Omit<StoryChange, "paragraphs"> {
  const beforeIds = before.map((p) => p.id);
  const afterIds = after.map((p) => p.id);
  const was = new Map<string, StoryParagraph>();
  for (const p of before) was.set(p.id, p);
  const now = new Set(afterIds);
  const kept = keptPositions(beforeIds, afterIds);
  const changed = new Set<string>();
  const added = new Set<string>();
  const moved = new Set<string>();
  for (let i = 0; i < after.length; i++) {
    const paragraph = after[i]!;
    const old = was.get(paragraph.id);
    if (old === undefined) added.add(paragraph.id);
    else {
      if (old !== paragraph) changed.add(paragraph.id);
      if (kept[i]! < 0) moved.add(paragraph.id);
    }
  }
  const removed = new Set<string>();
  for (const id of beforeIds) if (!now.has(id)) removed.add(id);
  return { changed, added, removed, moved };
}

export interface StoryEditorOptions {
  /** Paragraph elements per group on the surface (tests make it small). */
  groupSize?: number;
}

export const INDENT_STEP_PT = 14.17;
export class StoryEditor {
  private readonly surface: HTMLDivElement;
  // The model's paragraphs are never changed in place, so history copies are shared.
  private readonly history = new StoryHistory(150, Date.now, { reuseCopies: true });
  private readonly tracker: SurfaceTracker;
  private lastSavedParagraphs: StoryParagraph[] = [];
  private lastSelection: StorySelection | undefined;
  private change: ((change: StoryChange) => void) | undefined;
  private readonly historyListeners = new Set<HistoryListener>();
  private readonly onSelectionChange = (): void => this.selectionChanged();
  private readonly groupSize: number;
  private openGroups: ReadonlySet<Element> = new Set();
  private readonly window: ItemWindow;

  constructor(container: HTMLElement, options: StoryEditorOptions = {}) {
    this.groupSize = Math.max(1, Math.floor(options.groupSize ?? DEFAULT_GROUP_SIZE));
    const doc = container.ownerDocument;
    const surface = doc.createElement("div");
    surface.className = "vmr-story-editor-content";
    surface.dir = "rtl";
    surface.lang = "he";
    surface.contentEditable = "true";
    surface.spellcheck = false;
    surface.setAttribute("role", "textbox");
    surface.setAttribute("aria-multiline", "true");
    surface.setAttribute("aria-label", "Story editor / עורך סיפור");
    surface.style.outline = "none";
    surface.style.userSelect = "text";
    // Line feeds in the text are the paragraph's line breaks.
    surface.style.whiteSpace = "pre-wrap";
    surface.addEventListener("input", () => this.handleInput());
    surface.addEventListener("paste", (event) => this.handlePaste(event));
    container.addEventListener("mousedown", (event) => this.handlePress(event));
    surface.addEventListener("keydown", (event) => this.handleKey(event));
    surface.addEventListener("beforeinput", (event) => this.handleBeforeInput(event));
    doc.addEventListener("selectionchange", this.onSelectionChange);
    container.append(surface);
    this.surface = surface;
    this.tracker = new SurfaceTracker(surface);
    this.window = new ItemWindow(surface, { isItem: isGroupNode, hiddenClass: HIDDEN_GROUP_CLASS });
  }

  destroy(): void {
    this.tracker.disconnect();
    this.window.disconnect();
    this.surface.ownerDocument.removeEventListener("selectionchange", this.onSelectionChange);
    this.surface.remove();
  }

  // In pixels at the interface's 100 % text size; the interface text scale enlarges it as it does the rest.
  setFontSize(px: number): void {
    this.surface.style.fontSize = `calc(${px}rem / 13)`;
  }

  getElement(): HTMLDivElement {
    return this.surface;
  }

  loadStory(paragraphs: readonly StoryParagraph[], clearHistory = true): void {
    this.show(paragraphs);
    if (clearHistory) this.history.clear();
    this.notifyHistory();
  }

  /** The story: a new array of the model's frozen paragraphs; `force` reads the surface first. */
  getStory(force = false): StoryParagraph[] {
    if (force) {
      this.adoptSurface();
    } else if (this.lastSavedParagraphs.length === 0) {
      this.lastSavedParagraphs = this.readAll();
    }
    return this.lastSavedParagraphs.slice();
  }

  /** Reads the surface, and sends the notice of what it changed. */
  flush(): void {
    const before = this.lastSavedParagraphs;
    this.adoptSurface();
    if (this.lastSavedParagraphs !== before) this.notifyChange(before, this.lastSavedParagraphs);
  }

  getParagraph(paraId: string): StoryParagraph | undefined {
    const model = this.lastSavedParagraphs.find((p) => p.id === paraId);
    if (model) return model;
    const element = findParagraphElement(this.surface, paraId);
    return element ? readParagraphElement(element, undefined) : undefined;
  }

  /** The one notice of each edit, sent as the edit is made. */
  onChange(callback: (change: StoryChange) => void): void {
    this.change = callback;
  }

  onHistoryChange(listener: HistoryListener): () => void {
    this.historyListeners.add(listener);
    this.callListener(listener);
    return () => this.historyListeners.delete(listener);
  }

  canUndo(): boolean {
    return this.history.canUndo();
  }

  canRedo(): boolean {
    return this.history.canRedo();
  }

  getUndoCount(): number {
    return this.history.getUndoCount();
  }

  getRedoCount(): number {
    return this.history.getRedoCount();
  }

  undo(): boolean {
    return this.applyStep(this.history.undo());
  }

  redo(): boolean {
    return this.applyStep(this.history.redo());
  }

  executeTransaction(description: string, change: () => void, onUndo?: () => void, onRedo?: () => void): void {
    const before = this.lastSavedParagraphs;
    const selectionBefore = this.getStorySelection() ?? this.lastSelection;
    change();
    const after = this.readAll();
    const adopted = after.length > 0 || before.length === 0 ? after : before;
    const selectionAfter = this.getStorySelection();
    const options: Parameters<StoryHistory["record"]>[2] = { description };
    if (selectionBefore) options.selectionBefore = selectionBefore;
    if (selectionAfter) options.selectionAfter = selectionAfter;
    if (onUndo) options.onUndo = onUndo;
    if (onRedo) options.onRedo = onRedo;
    this.history.record(before, adopted, options);
    this.lastSavedParagraphs = adopted;
    this.lastSelection = selectionAfter;
    this.notifyHistory();
    this.notifyChange(before, adopted);
  }

  /** Puts a whole new story in place as one step of the history, an edit like any other. */
  replaceStory(description: string, paragraphs: readonly StoryParagraph[]): void {
    this.executeTransaction(description, () => this.show(paragraphs));
  }

  getSelectionFormat(): StorySpanFormat {
    const selection = this.getStorySelection();
    if (!selection) return {};
    const paragraph = this.modelParagraph(selection.paraId);
    const spans = paragraph?.spans ?? [];
    const at = selection.start;
    const found = spans.find((s) => s.start <= at && at < s.end) ?? (at !== 0 ? spans.find((s) => s.end === at) : undefined);
    return found ? { ...found.format } : {};
  }

  toggleFormatSelection(property: ToggleProperty): void {
    const current = this.getSelectionFormat();
    let format: StorySpanFormat;
    if (property === "bold") format = { fontWeight: (current.fontWeight ?? 400) >= 600 ? 400 : 700 };
    else format = { [property]: !current[property] };
    // Formatting replaces the range's formatting, so turning italic or
    // underline off (an empty format) clears the range.
    if (isFormatEmpty(format)) this.changeSelectionSpans("החלת עיצוב תווים", (spans, from, to, length) => clearRangeInSpans(spans, from, to, length));
    else this.formatSelection(format);
  }

  formatSelection(format: StorySpanFormat): void {
    this.changeSelectionSpans("החלת עיצוב תווים", (spans, from, to, length) => formatRangeInSpans(spans, from, to, format, length));
  }

  clearFormattingSelection(): void {
    this.changeSelectionSpans("ניקוי עיצוב", (spans, from, to, length) => clearRangeInSpans(spans, from, to, length));
  }

  setParagraphPatch(paraId: string, patch: ParagraphPatch): void {
    this.changeParagraph("עיצוב פסקה", paraId, (p) => {
      if (Object.keys(patch).length > 0) p.patch = { ...(p.patch ?? {}), ...patch };
    });
  }

  setParagraphStyle(paraId: string, styleId: string): void {
    this.changeParagraph("סגנון פסקה", paraId, (p) => {
      p.styleId = styleId;
    });
  }

  indentParagraph(paraId: string, step = INDENT_STEP_PT): void {
    this.shiftIndent(paraId, step);
  }

  outdentParagraph(paraId: string, step = INDENT_STEP_PT): void {
    this.shiftIndent(paraId, -step);
  }

  splitParagraphAtCaret(): void {
    const selection = this.getStorySelection();
    if (!selection) return;
    const paragraph = this.modelParagraph(selection.paraId);
    const element = findParagraphElement(this.surface, selection.paraId);
    if (!paragraph || !element) return;
    // A selection is not deleted: Enter splits at its start.
    const offset = Math.min(selection.start, codePointLength(paragraph.text));
    const [first, second] = splitParagraph(paragraph, offset, splitIdFor(paragraph.id));
    this.executeTransaction("פיצול פסקה", () => {
      const secondElement = renderParagraphDom(second, this.doc);
      element.replaceWith(renderParagraphDom(first, this.doc), secondElement);
      this.select({ paraId: second.id, start: 0, end: 0 });
    });
  }

  /** A line break in place of the selection (within one paragraph), the caret after it. */
  insertLineBreakAtCaret(): void {
    const selection = this.getStorySelection();
    if (!selection) return;
    const paragraph = this.modelParagraph(selection.paraId);
    const element = findParagraphElement(this.surface, selection.paraId);
    if (!paragraph || !element) return;
    const end = selection.anchorParaId === selection.focusParaId ? selection.end : selection.start;
    const broken = replaceRangeInParagraph(paragraph, selection.start, end, "\n");
    this.executeTransaction("שבירת שורה", () => {
      element.replaceWith(renderParagraphDom(broken, this.doc));
      this.select({ paraId: broken.id, start: selection.start + 1, end: selection.start + 1 });
    });
  }

  /**
   * Pasted paragraphs in place of the selection: the first joins the text
   * before it, the last the text after it; the caret ends after the last.
   */
  pasteParagraphs(pasted: readonly StoryParagraph[]): void {
    const selection = this.getStorySelection();
    if (!selection || pasted.length === 0) return;
    const elements = paragraphElements(this.surface);
    const index = (id: string): number => elements.findIndex((e) => e.getAttribute("data-para-id") === id);
    let [a, from, b, to] = [index(selection.anchorParaId), selection.anchorOffset, index(selection.focusParaId), selection.focusOffset];
    if (a < 0 || b < 0) return;
    if (a > b || (a === b && from > to)) [a, from, b, to] = [b, to, a, from];
    const first = this.readElement(elements[a]!);
    const [head] = splitParagraph(first, from, first.id);
    const [, tail] = splitParagraph(a === b ? first : this.readElement(elements[b]!), to, first.id);
    const { paragraphs, caret } = insertParagraphsAt(mergeParagraphs(head, tail), codePointLength(head.text), pasted);
    this.executeTransaction("הדבקה", () => {
      const rendered = paragraphs.map((p) => renderParagraphDom(p, this.doc));
      for (const element of elements.slice(a + 1, b + 1)) element.remove();
      elements[a]!.replaceWith(...rendered);
      const at = rendered[paragraphs.findIndex((p) => p.id === caret.paraId)]!;
      const [node, offset] = pointAt(at, caret.offset);
      this.doc.getSelection()?.collapse(node, offset);
    });
  }

  mergeParagraphWithPrevious(paraId: string): void {
    const element = findParagraphElement(this.surface, paraId);
    const previousElement = element && previousParagraph(this.surface, element);
    if (!element || !previousElement) return;
    const previous = this.readElement(previousElement);
    const current = this.readElement(element);
    const join = codePointLength(previous.text);
    const merged = mergeParagraphs(previous, current);
    this.executeTransaction("מיזוג פסקאות", () => {
      previousElement.replaceWith(renderParagraphDom(merged, this.doc));
      element.remove();
      this.select({ paraId: merged.id, start: join, end: join });
    });
  }

  findAll(options: FindOptions): FindMatch[] {
    return findAllInParagraphs(this.lastSavedParagraphs, options);
  }

  findNext(options: FindOptions): FindMatch | undefined {
    const selection = this.getStorySelection();
    const first = this.lastSavedParagraphs[0];
    const match = selection
      ? findNextInParagraphs(this.lastSavedParagraphs, selection.paraId, selection.end, options)
      : findNextInParagraphs(this.lastSavedParagraphs, first?.id ?? "", 0, options);
    if (match) this.selectMatch(match);
    return match;
  }

  findPrev(options: FindOptions): FindMatch | undefined {
    const selection = this.getStorySelection();
    const last = this.lastSavedParagraphs[this.lastSavedParagraphs.length - 1];
    // Without a selection the search starts at the end of the story, so its last match is found.
    const match = selection
      ? findPrevInParagraphs(this.lastSavedParagraphs, selection.paraId, selection.start, options)
      : findPrevInParagraphs(this.lastSavedParagraphs, last?.id ?? "", last ? codePointLength(last.text) : 0, options);
    if (match) this.selectMatch(match);
    return match;
  }

  replaceNext(replacement: string, options: FindOptions): boolean {
    let occurrence: { paraId: string; start: number; end: number } | undefined;
    const selection = this.getStorySelection();
    if (selection && !selection.isCollapsed && selection.anchorParaId === selection.focusParaId) {
      const paragraph = this.modelParagraph(selection.paraId);
      const selected = paragraph ? sliceByCodePoints(paragraph.text, selection.start, selection.end) : "";
      const own = findAllInParagraphs([{ id: "", text: selected }], options)[0];
      if (own && own.start === 0 && own.end === codePointLength(selected)) occurrence = selection;
    }
    occurrence ??= this.findNext(options);
    if (!occurrence) return false;
    const found = occurrence;
    const paragraph = this.modelParagraph(found.paraId);
    const element = findParagraphElement(this.surface, found.paraId);
    if (!paragraph || !element) return false;
    const replaced = replaceRangeInParagraph(paragraph, found.start, found.end, replacement);
    this.executeTransaction("החלפה", () => {
      element.replaceWith(renderParagraphDom(replaced, this.doc));
      const end = found.start + codePointLength(replacement);
      this.select({ paraId: found.paraId, start: found.start, end, anchorOffset: found.start, focusOffset: end });
    });
    return true;
  }

  replaceAll(replacement: string, options: FindOptions): number {
    const chosen = nonOverlappingMatches(this.findAll(options));
    if (chosen.length === 0) return 0;
    const byParagraph = new Map<string, FindMatch[]>();
    for (const m of chosen) {
      const list = byParagraph.get(m.paraId);
      if (list) list.push(m);
      else byParagraph.set(m.paraId, [m]);
    }
    this.executeTransaction("החלף הכל", () => {
      for (const [paraId, matches] of byParagraph) {
        const element = findParagraphElement(this.surface, paraId);
        let paragraph = this.modelParagraph(paraId);
        if (!element || !paragraph) continue;
        for (let i = matches.length - 1; i >= 0; i--) paragraph = replaceRangeInParagraph(paragraph, matches[i]!.start, matches[i]!.end, replacement);
        element.replaceWith(renderParagraphDom(paragraph, this.doc));
      }
    });
    return chosen.length;
  }

  getStorySelection(): StorySelection | undefined {
    return readStorySelection(this.surface);
  }

  /** The paragraph elements that are rendered now: those of the groups near the view, the selection and the story's ends. */
  renderedParagraphCount(): number {
    return this.window.renderedChildren();
  }

  /** Renders the paragraph's group at once (before a scroll to it, say). */
  revealParagraph(paraId: string): void {
    this.window.reveal([findParagraphElement(this.surface, paraId)]);
  }

  setStorySelection(selection: StorySelection): void {
    this.select(selection);
    this.keepSelectionLaidOut();
  }

  // ---- inside ----

  private get doc(): Document {
    return this.surface.ownerDocument;
  }

  // The selection written, its paragraphs' groups rendered first: a point in
  // content that is not rendered is not one the platform keeps.
  private select(selection: Partial<StorySelection> & { paraId: string }): void {
    const ends = [selection.anchorParaId || selection.paraId, selection.focusParaId || selection.paraId];
    this.window.reveal(ends.map((id) => findParagraphElement(this.surface, id)));
    writeStorySelection(this.surface, selection);
    // WebKit keeps the positions it resolved when the selection was set; groups
    // rendered or taken out around it since then are resolved again.
    if (this.keepSelectionLaidOut()) writeStorySelection(this.surface, selection);
  }

  // Shows the paragraphs, as the surface reads them back, as the model: a
  // frozen paragraph (the model's own, from the history or the document) as
  // it is, any other as a frozen copy.
  private show(paragraphs: readonly StoryParagraph[]): void {
    const model = paragraphs.map((p) => {
      if (Object.isFrozen(p)) return p;
      const copy = cloneParagraph(p);
      const spans = normalizeSpans(p.spans, codePointLength(p.text));
      if (spans.length > 0) copy.spans = spans;
      else delete copy.spans;
      return freezeParagraph(copy);
    });
    const elements = model.map((p) => renderParagraphDom(p, this.doc));
    showInGroups(this.surface, elements, this.groupSize);
    this.window.reset(new Set());
    this.lastSavedParagraphs = model;
    this.tracker.settle(elements, model);
    this.keepSelectionLaidOut();
  }

  private modelParagraph(paraId: string): StoryParagraph | undefined {
    return this.lastSavedParagraphs.find((p) => p.id === paraId);
  }

  private readElement(element: HTMLElement): StoryParagraph {
    return readParagraphElement(element, this.modelParagraph(element.getAttribute("data-para-id") ?? ""));
  }

  // The whole surface, after making its paragraph elements sound; untouched
  // elements answer the paragraphs last read from them.
  private readAll(): StoryParagraph[] {
    if (this.tracker.changes().structural) {
      adoptStrayContent(this.surface);
      // Ids are checked whenever paragraph elements came or went: a paste can
      // bring a copy of a paragraph in place of another, count unchanged.
      dedupeParagraphIds(this.surface);
      balanceGroups(this.surface, this.groupSize);
      this.tracker.changes();
    }
    const elements = paragraphElements(this.surface);
    let byId: Map<string, StoryParagraph> | undefined;
    const modelOf = (id: string): StoryParagraph | undefined => (byId ??= new Map(this.lastSavedParagraphs.map((p) => [p.id, p]))).get(id);
    const read = elements.map((e) => freezeParagraph(this.tracker.read(e, modelOf(e.getAttribute("data-para-id")!))));
    this.tracker.settle(elements, read);
    this.keepSelectionLaidOut();
    return read;
  }

  // The forced read: an empty surface keeps a story that was not empty.
  private adoptSurface(): void {
    const read = this.readAll();
    if (read.length > 0 || this.lastSavedParagraphs.length === 0) this.lastSavedParagraphs = read;
  }

  private handleInput(): void {
    const before = this.lastSavedParagraphs;
    const { structural, dirty } = this.tracker.changes();
    let after: StoryParagraph[] | undefined;
    // Ordinary typing knows its paragraphs; anything else is compared.
    let typed: Set<string> | undefined;
    if (!structural) {
      typed = new Set<string>();
      // Ordinary typing: the same paragraph elements, and only those the edit
      // touched (the caret's) are read again.
      const changed = [...dirty];
      const read: StoryParagraph[] = [];
      after = before.slice();
      for (const element of changed) {
        const index = isParagraphNode(element) ? paragraphIndex(this.surface, element) : -1;
        if (index < 0 || before[index]?.id !== element.getAttribute("data-para-id")) {
          after = undefined;
          break;
        }
        const paragraph = freezeParagraph(readParagraphElement(element as HTMLElement, before[index]));
        if (paragraph !== before[index]) typed.add(paragraph.id);
        read.push((after[index] = paragraph));
      }
      if (after) this.tracker.settle(changed, read);
      else typed = undefined;
    }
    after ??= this.readAll();
    const selection = this.getStorySelection();
    const options: Parameters<StoryHistory["record"]>[2] = { isTyping: true };
    if (this.lastSelection) options.selectionBefore = this.lastSelection;
    if (selection) options.selectionAfter = selection;
    this.history.record(before, after, options);
    this.lastSavedParagraphs = after;
    if (selection) this.lastSelection = selection;
    this.notifyHistory();
    if (typed) this.sendChange({ paragraphs: after.slice(), changed: typed, added: NO_IDS, removed: NO_IDS, moved: NO_IDS });
    else this.notifyChange(before, after);
  }

  private handleKey(event: KeyboardEvent): void {
    const action = shortcutFor(event);
    if (action) {
      event.preventDefault();
      if (action === "undo") this.undo();
      else if (action === "redo") this.redo();
      else if (action === "clear") this.clearFormattingSelection();
      else this.toggleFormatSelection(action);
      return;
    }
    if (event.key === "Tab") {
      const selection = this.getStorySelection();
      event.preventDefault();
      if (!selection) return;
      if (event.shiftKey) this.outdentParagraph(selection.paraId);
      else this.indentParagraph(selection.paraId);
      return;
    }
    if (event.key === "Enter") {
      // Both are the editor's own: the platforms' differ, and WebKit's leaves
      // the caret short of an empty new paragraph.
      event.preventDefault();
      if (event.shiftKey) this.insertLineBreakAtCaret();
      else this.splitParagraphAtCaret();
      return;
    }
    if ((event.key === "Home" || event.key === "End") && (event.ctrlKey || event.metaKey)) {
      // To the story's start or end, which the platform finds short of a group
      // that is not laid out: that group is laid out before the platform moves.
      this.keepSelectionLaidOut(event.key === "Home" ? this.surface.firstElementChild : this.surface.lastElementChild);
      return;
    }
    if (event.key === "Backspace") {
      const selection = this.getStorySelection();
      if (!selection || !selection.isCollapsed || selection.start !== 0) return;
      const element = findParagraphElement(this.surface, selection.paraId);
      if (!element || !previousParagraph(this.surface, element)) return;
      event.preventDefault();
      this.mergeParagraphWithPrevious(selection.paraId);
    }
    if (event.key === "Delete") {
      // Delete at a paragraph's end joins the next one to it, as Backspace does
      // from the other side: the platform's own join misbehaves when the next
      // paragraph lies in a group that is not laid out.
      const selection = this.getStorySelection();
      if (!selection || !selection.isCollapsed) return;
      const element = findParagraphElement(this.surface, selection.paraId);
      const next = element && nextParagraph(this.surface, element);
      if (!element || !next || selection.start !== codePointLength(this.readElement(element).text)) return;
      event.preventDefault();
      this.mergeParagraphWithPrevious(next.getAttribute("data-para-id")!);
    }
  }

  private handlePaste(event: ClipboardEvent): void {
    const data = event.clipboardData;
    if (!data) return;
    const selection = this.getStorySelection();
    const styleId = (selection && this.modelParagraph(selection.paraId)?.styleId) ?? "";
    const html = data.getData("text/html");
    const pasted = html !== "" ? paragraphsFromMarkup(html, this.doc, styleId) : paragraphsFromText(data.getData("text/plain"), styleId);
    // Nothing of text (a picture alone, say): the platform's paste.
    if (pasted.length === 0 || !selection) return;
    event.preventDefault();
    this.pasteParagraphs(pasted);
  }

  // A press in the empty area below the story (outside every paragraph) puts
  // the caret at the story's end, where what is typed next goes; elsewhere
  // outside the surface the platform would take the focus from the surface.
  private handlePress(event: MouseEvent): void {
    if (event.button !== 0 || event.shiftKey) return;
    if (paragraphElementOf(this.surface, event.target as Node | null)) return;
    const elements = paragraphElements(this.surface);
    const last = elements[elements.length - 1];
    if (!last || event.clientY < last.getBoundingClientRect().bottom) return;
    event.preventDefault();
    this.surface.focus({ preventScroll: true });
    const end = codePointLength(this.readElement(last).text);
    this.select({ paraId: last.getAttribute("data-para-id")!, start: end, end });
    this.keepSelectionLaidOut();
  }

  private handleBeforeInput(event: InputEvent): void {
    if (event.inputType === "historyUndo" || event.inputType === "historyRedo") {
      event.preventDefault();
      if (event.inputType === "historyUndo") this.undo();
      else this.redo();
    }
  }

  private selectionChanged(): void {
    const selection = this.doc.getSelection();
    const anchor = paragraphElementOf(this.surface, selection?.anchorNode ?? null);
    for (const element of Array.from(this.surface.querySelectorAll(".vmr-current"))) if (element !== anchor) element.classList.remove("vmr-current");
    anchor?.classList.add("vmr-current");
    this.keepSelectionLaidOut();
    const story = this.getStorySelection();
    if (story) this.lastSelection = story;
  }

  private applyStep(step: { paragraphs: StoryParagraph[]; selection?: StorySelection | undefined } | undefined): boolean {
    if (!step) return false;
    const before = this.lastSavedParagraphs;
    this.show(step.paragraphs);
    if (step.selection) {
      this.select(step.selection);
      this.lastSelection = step.selection;
      this.keepSelectionLaidOut();
    }
    this.notifyHistory();
    this.notifyChange(before, this.lastSavedParagraphs);
    return true;
  }

  // Applies a span change to the selection: within one paragraph its range;
  // across paragraphs the first end to its text's end, whole paragraphs between,
  // and the second end from 0, whichever way the user dragged.
  private changeSelectionSpans(description: string, change: (spans: StoryParagraph["spans"], from: number, to: number, length: number) => StoryParagraph["spans"]): void {
    const selection = this.getStorySelection();
    if (!selection || selection.isCollapsed) return;
    this.executeTransaction(description, () => {
      const ends = new Map([
        [selection.anchorParaId, selection.anchorOffset],
        [selection.focusParaId, selection.focusOffset],
      ]);
      let inside = false;
      for (const element of paragraphElements(this.surface)) {
        const id = element.getAttribute("data-para-id")!;
        const paragraph = this.readElement(element);
        const length = codePointLength(paragraph.text);
        let range: [number, number] | undefined;
        if (selection.anchorParaId === selection.focusParaId) {
          if (id !== selection.paraId) continue;
          range = [selection.start, selection.end];
        } else if (ends.has(id)) {
          range = inside ? [0, ends.get(id)!] : [ends.get(id)!, length];
          inside = !inside;
        } else if (inside) range = [0, length];
        if (!range) continue;
        const spans = change(paragraph.spans, range[0], range[1], length) ?? [];
        const next: StoryParagraph = { ...paragraph };
        if (spans.length > 0) next.spans = spans;
        else delete next.spans;
        element.replaceWith(renderParagraphDom(next, this.doc));
        if (selection.anchorParaId === selection.focusParaId) break;
        if (!inside) break;
      }
      this.select(selection);
    });
  }

  private changeParagraph(description: string, paraId: string, change: (paragraph: StoryParagraph) => void): void {
    const element = findParagraphElement(this.surface, paraId);
    if (!element) return;
    const selection = this.getStorySelection();
    this.executeTransaction(description, () => {
      const paragraph = { ...this.readElement(element) };
      change(paragraph);
      element.replaceWith(renderParagraphDom(paragraph, this.doc));
      if (selection) this.select(selection);
    });
  }

  private shiftIndent(paraId: string, step: number): void {
    const paragraph = this.getParagraph(paraId);
    if (!paragraph) return;
    const indent = Math.max(0, (paragraph.patch?.firstLineIndentPt ?? 0) + step);
    this.setParagraphPatch(paraId, { firstLineIndentPt: Math.round(indent * 100) / 100 });
  }

  private selectMatch(match: FindMatch): void {
    this.select({
      paraId: match.paraId,
      start: match.start,
      end: match.end,
      anchorParaId: match.paraId,
      anchorOffset: match.start,
      focusParaId: match.paraId,
      focusOffset: match.end,
    });
    this.keepSelectionLaidOut();
  }

  // The groups around the selection's ends are laid out whole (see openGroupsAround), and so is `also`'s;
  // with the selection elsewhere, those marked stay, and the last group is marked from the start.
  // Answers whether groups were rendered or taken out.
  private keepSelectionLaidOut(also: Node | null = null): boolean {
    const selection = this.doc.getSelection();
    if (!selection || selection.rangeCount === 0 || !this.surface.contains(selection.anchorNode)) {
      this.openGroups = openLastGroup(this.surface, this.openGroups);
      return this.window.pin(this.openGroups);
    }
    this.openGroups = openGroupsAround(this.surface, [selection.anchorNode, selection.focusNode, also], this.openGroups);
    // A selection over groups is rendered whole, so that what the platform copies or deletes is all there.
    const between = selection.isCollapsed ? [] : groupsBetween(this.surface, selection.anchorNode, selection.focusNode);
    return this.window.pin(between.length > 0 ? new Set([...this.openGroups, ...between]) : this.openGroups);
  }

  private notifyHistory(): void {
    for (const listener of [...this.historyListeners]) this.callListener(listener);
  }

  private callListener(listener: HistoryListener): void {
    try {
      listener(this.history.canUndo(), this.history.canRedo());
    } catch (error) {
      console.error("[VMR] history listener failed:", error);
    }
  }

  private notifyChange(before: readonly StoryParagraph[], after: readonly StoryParagraph[]): void {
    this.sendChange({ paragraphs: after.slice(), ...storyDelta(before, after) });
  }

  private sendChange(change: StoryChange): void {
    try {
      this.change?.(change);
    } catch (error) {
      console.error("[VMR] story change listener failed:", error);
    }
  }
}
