// A generated typeset answer in the host's first-glyph form, of the shape of
// a long book: a main frame of 40 lines and a notes frame of 8 a page, six
// lines a paragraph, and the page paragraphs with a bold span each.
import type { EnginePage } from "../../src/canvas/typesetAnswer.ts";
import type { StoryParagraph } from "../../src/document/types.ts";

const WORDS = ["בראשית", "ברא", "אלהים", "את", "השמים", "ואת", "הארץ", "והארץ", "היתה", "תהו", "ובהו", "וחשך"];
const LINES_PER_PARAGRAPH = 6;

const lineText = (n: number): string => Array.from({ length: 7 }, (_, k) => WORDS[(n * 7 + k) % WORDS.length]).join(" ");
const paragraphId = (n: number): string => `01J0000000${String(n).padStart(16, "0")}`;

export interface GeneratedBook {
  pages: EnginePage[];
  paragraphs: StoryParagraph[];
}

export function generateBook(pageCount: number): GeneratedBook {
  const pages: EnginePage[] = [];
  const paragraphs: StoryParagraph[] = [];
  let lineNumber = 0;
  const nextLines = (count: number, size: number, top: number) =>
    Array.from({ length: count }, (_, k) => {
      const n = lineNumber++;
      if (n % LINES_PER_PARAGRAPH === 0) {
        const texts = Array.from({ length: LINES_PER_PARAGRAPH }, (_, j) => lineText(n + j));
        paragraphs.push({ id: paragraphId(n / LINES_PER_PARAGRAPH), text: texts.join(" "), spans: [{ start: 0, end: 6, format: { fontWeight: 700 } }] });
      }
      return {
        line_index: k,
        paragraph_id: paragraphId(Math.floor(n / LINES_PER_PARAGRAPH)),
        baseline_y: top + (k + 1) * size * 1.3,
        height: size * 1.3,
        width: 300,
        is_rtl: true,
        fonts: ["Frank Ruhl Libre"],
        is_drop_cap: false,
        x_offset: 0,
        glyphs: [{ glyph_id: 1, x: 0, y: 0, advance: 6, height: size }],
        text: lineText(n),
        visual_runs: [],
      };
    });
  for (let i = 0; i < pageCount; i++) {
    pages.push({
      page_index: i,
      dimensions: { width: 481.89, height: 680.31 },
      is_blank: false,
      frames: [
        { frame_id: `frame_${i + 1}_gemara`, flow_id: "gemara", rect: { x: 56.69, y: 56.69, width: 368.5, height: 500 }, lines: nextLines(40, 9.5, 0) },
        { frame_id: `frame_${i + 1}_footnote_1`, flow_id: "notes", rect: { x: 56.69, y: 560, width: 368.5, height: 80 }, lines: nextLines(8, 7, 0) },
      ],
      column_rules: [],
      images: [],
      ornaments: [],
    });
  }
  return { pages, paragraphs };
}
