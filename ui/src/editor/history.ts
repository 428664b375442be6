// The story editor's undo history. Entries share the copy of every paragraph
// that an edit left in place, so a step in a long story stores little.
import type { StoryParagraph } from "../document/types.ts";
import { cloneParagraph } from "./paragraphs.ts";
import type { StorySelection } from "./selectionTypes.ts";

export interface HistoryEntry {
  description: string;
  timestamp: number;
  isTyping: boolean;
  paragraphsBefore: StoryParagraph[];
  paragraphsAfter: StoryParagraph[];
  selectionBefore?: StorySelection;
  selectionAfter?: StorySelection;
  onUndo?: () => void;
  onRedo?: () => void;
}

export interface RecordOptions {
  isTyping?: boolean;
  description?: string;
  selectionBefore?: StorySelection;
  selectionAfter?: StorySelection;
  onUndo?: () => void;
  onRedo?: () => void;
}

export interface HistoryStep {
  paragraphs: StoryParagraph[];
  selection?: StorySelection;
}

export const TYPING_MERGE_MS = 600;

export class StoryHistory {
  private readonly undoList: HistoryEntry[] = [];
  private readonly redoList: HistoryEntry[] = [];
  private lastRecord: number | undefined;

  // With `reuseCopies` the caller promises never to change a paragraph object
  // once recorded, so one copy of it serves every step that holds it.
  private readonly copies: WeakMap<StoryParagraph, StoryParagraph> | undefined;

  constructor(
    private readonly maxEntries = 150,
    private readonly now: () => number = Date.now,
    options: { reuseCopies?: boolean } = {},
  ) {
    if (options.reuseCopies) this.copies = new WeakMap();
  }

  // A frozen paragraph is a value: the history holds it as it is.
  private copyOf(paragraph: StoryParagraph): StoryParagraph {
    if (Object.isFrozen(paragraph)) return paragraph;
    if (!this.copies) return cloneParagraph(paragraph);
    let copy = this.copies.get(paragraph);
    if (!copy) {
      copy = cloneParagraph(paragraph);
      this.copies.set(paragraph, copy);
    }
    return copy;
  }

  record(before: readonly StoryParagraph[], after: readonly StoryParagraph[], options: RecordOptions = {}): void {
    const now = this.now();
    const isTyping = options.isTyping === true;
    const newest = this.undoList[this.undoList.length - 1];
    const merge = isTyping && newest?.isTyping === true && this.lastRecord !== undefined && now - this.lastRecord < TYPING_MERGE_MS;
    this.lastRecord = now;
    this.redoList.length = 0;
    if (merge && newest) {
      newest.paragraphsAfter = after.map((p) => this.copyOf(p));
      newest.selectionAfter = options.selectionAfter;
      newest.timestamp = now;
      return;
    }
    const paragraphsAfter = after.map((p) => this.copyOf(p));
    const paragraphsBefore = before.map((p, i) => (after[i] === p ? paragraphsAfter[i]! : this.copyOf(p)));
    const entry: HistoryEntry = {
      description: options.description ?? (isTyping ? "הקלדה" : "עריכה"),
      timestamp: now,
      isTyping,
      paragraphsBefore,
      paragraphsAfter,
    };
    if (options.selectionBefore) entry.selectionBefore = options.selectionBefore;
    if (options.selectionAfter) entry.selectionAfter = options.selectionAfter;
    if (options.onUndo) entry.onUndo = options.onUndo;
    if (options.onRedo) entry.onRedo = options.onRedo;
    this.undoList.push(entry);
    if (this.maxEntries > 0 && this.undoList.length > this.maxEntries) this.undoList.shift();
  }

  undo(): HistoryStep | undefined {
    const entry = this.undoList.pop();
    if (!entry) return undefined;
    this.redoList.push(entry);
    entry.onUndo?.();
    return { paragraphs: this.handedOut(entry.paragraphsBefore), selection: entry.selectionBefore };
  }

  redo(): HistoryStep | undefined {
    const entry = this.redoList.pop();
    if (!entry) return undefined;
    this.undoList.push(entry);
    entry.onRedo?.();
    return { paragraphs: this.handedOut(entry.paragraphsAfter), selection: entry.selectionAfter };
  }

  // Frozen paragraphs go out as they are, any other as a copy.
  private handedOut(paragraphs: readonly StoryParagraph[]): StoryParagraph[] {
    return paragraphs.map((p) => (Object.isFrozen(p) ? p : cloneParagraph(p)));
  }

  canUndo(): boolean {
    return this.undoList.length > 0;
  }

  canRedo(): boolean {
    return this.redoList.length > 0;
  }

  getUndoCount(): number {
    return this.undoList.length;
  }

  getRedoCount(): number {
    return this.redoList.length;
  }

  clear(): void {
    this.undoList.length = 0;
    this.redoList.length = 0;
    this.lastRecord = undefined;
  }
}
