// Inline Markdown in one pass from left to right: strong-and-emphasis, strong,
// emphasis and code, each dropping its markers; no nesting.
import type { StorySpan, StorySpanFormat } from "../types.ts";
import { isWhiteSpace } from "./detection.ts";
import { SpannedText } from "./spanText.ts";

const MARKER = /[*_`]/g;

/**
 * `source.indexOf(needle, from)` for calls whose `from` only grows: each
 * needle's last answer is kept, so a line of markers that never close is
 * searched once, not once per marker.
 */
function forwardFinder(source: string): (needle: string, from: number) => number {
  const last = new Map<string, { from: number; at: number }>();
  return (needle, from) => {
    const known = last.get(needle);
    // No occurrence starts in [known.from, known.at), so any `from` in that range gives the same answer.
    if (known && from >= known.from && (known.at < 0 || from <= known.at)) return known.at;
    const at = source.indexOf(needle, from);
    last.set(needle, { from, at });
    return at;
  };
}

export function parseMarkdownInlineSpans(source: string): { text: string; spans: StorySpan[] } {
  const out = new SpannedText();
  const blankAt = (i: number) => i >= 0 && i < source.length && isWhiteSpace(source.charCodeAt(i));
  // Text up to `plainFrom` is written; the stretch after it is copied as it stands.
  let plainFrom = 0;
  const find = forwardFinder(source);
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
      const close = find("`", i + 1);
      if (close >= 0) {
        marked(i, source.slice(i + 1, close), { fontFamily: "monospace" });
        end = close + 1;
      }
    } else {
      const triple = c.repeat(3);
      const pair = c.repeat(2);
      const closeTriple = source.startsWith(triple, i) ? find(triple, i + 3) : -1;
      const closePair = closeTriple < 0 && source.startsWith(pair, i) ? find(pair, i + 2) : -1;
      if (closeTriple >= 0) {
        marked(i, source.slice(i + 3, closeTriple), { fontWeight: 700, italic: true });
        end = closeTriple + 3;
      } else if (closePair >= 0) {
        marked(i, source.slice(i + 2, closePair), { fontWeight: 700 });
        end = closePair + 2;
      } else if (i + 1 < source.length && !blankAt(i + 1)) {
        const close = find(c, i + 1);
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
