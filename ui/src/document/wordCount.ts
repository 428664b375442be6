// Word counts of paragraphs, recounted only when a paragraph's text changed.

function isSeparator(code: number): boolean {
  return code <= 32 || code === 160 || (code >= 8192 && code <= 8195) || code === 8232 || code === 8233;
}

/** Words are maximal runs of non-separators; one walk over the UTF-16 units. */
export function countWords(text: string | undefined | null): number {
  if (typeof text !== "string") return 0;
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    if (isSeparator(text.charCodeAt(i))) inWord = false;
    else if (!inWord) {
      inWord = true;
      words++;
    }
  }
  return words;
}

/** Counts per paragraph id, kept with the text they were counted on. */
export class ParagraphWordCounter {
  private readonly memo = new Map<string, { text: string; count: number }>();

  constructor(private readonly count: (text: string) => number = countWords) {}

  get(paragraphId: string, text: string): number {
    const known = this.memo.get(paragraphId);
    if (known !== undefined && known.text === text) return known.count;
    const count = this.count(text);
    this.memo.set(paragraphId, { text, count });
    return count;
  }
}

const pageCounter = new ParagraphWordCounter();

/** The page's memo, living as long as the page. */
export function getParagraphWordCount(paragraphId: string, text: string): number {
  return pageCounter.get(paragraphId, text);
}
