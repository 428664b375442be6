// Inline Markdown in one pass from left to right: strong-and-emphasis, strong,
// emphasis and code, each dropping its markers; no nesting.
import type { StorySpan, StorySpanFormat } from "../types.ts";
import { isWhiteSpace } from "./detection.ts";
import { SpannedText } from "./spanText.ts";

const MARKER = /[*_`]/g;

export function parseMarkdownInlineSpans(source: string): { text: string; spans: StorySpan[] } {
  const out = new SpannedText();
  const blankAt = (i: number) => i >= 0 && i < source.length && isWhiteSpace(source.charCodeAt(i));
  // Text up to `plainFrom` is written; the stretch after it is copied as it stands.
  let plainFrom = 0;
  const marked = (at: number, content: string, format: StorySpanFormat) => {
    out.append(source.slice(plainFrom, at));
    out.append(content, format);
  };
  let i = 0;
  while (i < source.length) {
    MARKER.lastIndex = i;
    const found = MARKER.exec(source);
    if (!found) break;
    i = found.index;
    const c = source[i]!;
    let end = -1;
    if (c === "`") {
      const close = source.indexOf("`", i + 1);
      if (close >= 0) {
        marked(i, source.slice(i + 1, close), { fontFamily: "monospace" });
        end = close + 1;
      }
    } else {
      const triple = c.repeat(3);
      const pair = c.repeat(2);
      const closeTriple = source.startsWith(triple, i) ? source.indexOf(triple, i + 3) : -1;
      const closePair = closeTriple < 0 && source.startsWith(pair, i) ? source.indexOf(pair, i + 2) : -1;
      if (closeTriple >= 0) {
        marked(i, source.slice(i + 3, closeTriple), { fontWeight: 700, italic: true });
        end = closeTriple + 3;
      } else if (closePair >= 0) {
        marked(i, source.slice(i + 2, closePair), { fontWeight: 700 });
        end = closePair + 2;
      } else if (i + 1 < source.length && !blankAt(i + 1)) {
        const close = source.indexOf(c, i + 1);
        if (close >= 0 && source[close + 1] !== c && !blankAt(close - 1)) {
          marked(i, source.slice(i + 1, close), { italic: true });
          end = close + 1;
        }
      }
    }
    if (end < 0) {
      i++;
      continue;
    }
    plainFrom = end;
    i = end;
  }
  out.append(source.slice(plainFrom));
  return { text: out.text(), spans: out.spans };
}
