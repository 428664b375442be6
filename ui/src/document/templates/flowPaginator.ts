// The estimated pages that stand in when the host lays out nothing: each
// flow cut into pages by word budgets, drawn in frames of a fixed
// arrangement, the text left for the browser to flow.
import { escapeHtml, safeCssColor, sanitizeInlineMarkup } from "../escape.ts";
import { isPageMirrored } from "../pageMargins.ts";
import type { PageDescriptor } from "../pageDescriptor.ts";
import { toHebrewGematria } from "../hebrew/gematria.ts";
import { isObject, type DocumentState, type GrepRuleJson, type PageApparatusEntry, type StoryParagraph } from "../types.ts";
import { partitionParagraphs, countEstimateWords } from "./partition.ts";
import { cssFontFamily, renderParagraphHtml } from "./paragraphHtml.ts";
import { RASHI_ABBREVIATION } from "./templateFlows.ts";

/** Words per page. */
export const WORD_BUDGETS = {
  talmudMain: 95,
  rashi: 110,
  tosafot: 95,
  talmudNotes: 50,
  prose: 220,
  notesBookMain: 160,
  proseBand: 55,
  notesBookBandPerColumn: 45,
} as const;

export const ESTIMATE_DEFAULT_APPARATUS: Readonly<PageApparatusEntry> = {
  id: "notes",
  name: "הערות שוליים",
  numbering_style: "HebrewGematria",
  columns: 1,
  column_gap_pt: 12,
  max_height_ratio: 0.35,
  draw_separator_rule: true,
  separator_length_ratio: 0.33,
  font_family: "Frank Ruhl Libre",
  font_size_pt: 9.5,
  line_height_pt: 13,
};

const DEFAULT_PAGE_PT = { widthPt: 480, heightPt: 678 };
const PT_PER_MM = 72 / 25.4;
const SHORT_MAIN_WORDS = 45;
const EMPTY_COLUMN = '<div style="text-align: center; font-size: 10px; font-style: italic; opacity: 0.6">[אין טקסט בעמוד זה]</div>';
const WARNING_BADGE =
  '<div class="vmr-fallback-warning-badge" data-fallback="true" style="background: var(--vmr-warning-soft, #FEF3C7); color: var(--vmr-warning, #92400E); ' +
  'border: 1px dashed currentColor; font-size: 11px; text-align: center; padding: 4px 8px">⚠ תצוגה משוערת בלבד: מנוע העימוד אינו זמין</div>';

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const positive = (value: unknown): value is number => finite(value) && value > 0;

function paragraphsOf(state: DocumentState, flowId: string): StoryParagraph[] {
  const flows = isObject(state.flows) ? state.flows : {};
  const list = Object.hasOwn(flows, flowId) ? flows[flowId] : undefined;
  return Array.isArray(list) ? list.filter((p): p is StoryParagraph => isObject(p)) : [];
}

const rules = (state: DocumentState): GrepRuleJson[] => (Array.isArray(state.grepRules) ? state.grepRules : []);

export function getDocDimensionsPt(state: DocumentState): { widthPt: number; heightPt: number } {
  const settings = isObject(state.settings) ? state.settings : undefined;
  if (settings && positive(settings.pageWidthMm) && positive(settings.pageHeightMm))
    return { widthPt: Math.round(settings.pageWidthMm * PT_PER_MM), heightPt: Math.round(settings.pageHeightMm * PT_PER_MM) };
  return { ...DEFAULT_PAGE_PT };
}

// Each group list padded to the page count; a page past a flow's end shows nothing of it.
const groupOn = (groups: StoryParagraph[][], i: number): StoryParagraph[] => groups[i] ?? [];

function pageCount(minimum: number, ...counts: number[]): number {
  return Math.max(minimum, 1, ...counts);
}

// The frame colour with an opacity suffix, for six-digit hexadecimal colours only.
function withAlpha(color: string, alpha: string): string {
  return /^#[0-9a-f]{6}$/i.test(color) ? color + alpha : color;
}

export class FlowPaginator {
  static paginateDocument(state: DocumentState, minimumPages = 1, engineAvailable = false): PageDescriptor[] {
    const minimum = finite(minimumPages) ? Math.floor(minimumPages) : 1;
    const template = state.templateType;
    const bodies =
      template === "prose"
        ? FlowPaginator.paginateProse(state, minimum)
        : template === "notes"
          ? FlowPaginator.paginateWithFootnotes(state, minimum)
          : FlowPaginator.paginateTalmud(state, minimum);
    const { widthPt, heightPt } = getDocDimensionsPt(state);
    const custom = isObject(state.customFlowMetadata) && Object.keys(state.customFlowMetadata).length > 0;
    return bodies.map((body, i) => {
      let html = body;
      if (custom) {
        const at = html.lastIndexOf("</");
        html = html.slice(0, at) + FlowPaginator.renderCustomFlowsHtml(state, i) + html.slice(at);
      }
      const page: PageDescriptor = { pageIndex: i, gematriaNumber: toHebrewGematria(i + 1), widthPt, heightPt, htmlContent: html };
      if (engineAvailable) {
        page.isSimulatedFallback = true;
        page.htmlContent = WARNING_BADGE + html;
      }
      return page;
    });
  }

  /** The page bodies of a Talmud or Bible page. */
  static paginateTalmud(state: DocumentState, minimum: number): string[] {
    const main = partitionParagraphs(paragraphsOf(state, "gemara"), WORD_BUDGETS.talmudMain);
    const rashi = partitionParagraphs(paragraphsOf(state, "rashi"), WORD_BUDGETS.rashi);
    const tosafot = partitionParagraphs(paragraphsOf(state, "tosafot"), WORD_BUDGETS.tosafot);
    const notes = partitionParagraphs(paragraphsOf(state, "notes"), WORD_BUDGETS.talmudNotes);
    const count = pageCount(minimum, main.length, rashi.length, tosafot.length, notes.length);
    const bible = state.templateType === "mikraot";
    const pages: string[] = [];
    for (let i = 0; i < count; i++) {
      const inner = { flowId: "rashi", title: `${RASHI_ABBREVIATION} (פנימי)`, paragraphs: groupOn(rashi, i) };
      const outer = { flowId: "tosafot", title: bible ? "תרגום אונקלוס (חיצוני)" : "תוספות (חיצוני)", paragraphs: groupOn(tosafot, i) };
      // The inner column stands on the binding side, as the engine sets it.
      const innerOnRight = isPageMirrored(i, state.progression);
      const mainParagraphs = groupOn(main, i);
      const mainWords = mainParagraphs.reduce((sum, p) => sum + countEstimateWords(p.text), 0);
      const recto = i % 2 === 0;
      const lShape =
        mainWords < SHORT_MAIN_WORDS && (inner.paragraphs.length > 2 || outer.paragraphs.length > 2)
          ? recto
            ? `הרחבת ${RASHI_ABBREVIATION} תחת הגמרא (צורת הדף)`
            : "הרחבת תוספות תחת הגמרא (צורת הדף)"
          : undefined;
      pages.push(
        FlowPaginator.buildTalmudPageHtml(i, {
          right: innerOnRight ? inner : outer,
          left: innerOnRight ? outer : inner,
          centreTitle: bible ? "מקרא (חומש)" : "גמרא (טקסט ראשי)",
          main: mainParagraphs,
          notes: groupOn(notes, i),
          lShape,
        }),
      );
    }
    return pages;
  }

  static paginateProse(state: DocumentState, minimum: number): string[] {
    return FlowPaginator.paginateBook(state, minimum, WORD_BUDGETS.prose, () => WORD_BUDGETS.proseBand, 0);
  }

  static paginateWithFootnotes(state: DocumentState, minimum: number): string[] {
    const band = (entry: PageApparatusEntry) => WORD_BUDGETS.notesBookBandPerColumn * Math.max(1, finite(entry.columns) ? Math.floor(entry.columns) : 1);
    return FlowPaginator.paginateBook(state, minimum, WORD_BUDGETS.notesBookMain, band, 6);
  }

  private static paginateBook(
    state: DocumentState,
    minimum: number,
    mainBudget: number,
    bandBudget: (entry: PageApparatusEntry) => number,
    gapPx: number,
  ): string[] {
    const main = partitionParagraphs(paragraphsOf(state, "gemara"), mainBudget);
    const apparatuses = FlowPaginator.getActiveApparatuses(state);
    const groups = new Map<string, StoryParagraph[][]>();
    for (const entry of apparatuses) {
      const paragraphs = paragraphsOf(state, entry.id);
      if (paragraphs.length > 0 && !groups.has(entry.id)) groups.set(entry.id, partitionParagraphs(paragraphs, bandBudget(entry)));
    }
    const count = pageCount(minimum, main.length, ...[...groups.values()].map((g) => g.length));
    const defaults = { textAlign: "justify", fontSize: "13.5px", lineHeight: "1.6", grepRules: rules(state), flowId: "gemara" };
    const pages: string[] = [];
    for (let i = 0; i < count; i++) {
      const text = groupOn(main, i).map((p) => renderParagraphHtml(p, defaults)).join("");
      const gap = gapPx > 0 ? ` gap: ${gapPx}px;` : "";
      pages.push(
        `<div class="vmr-page-content" style="position: relative; display: flex; flex-direction: column; padding: 24px 28px; height: 100%; box-sizing: border-box;${gap}">` +
          `<div class="vmr-interactive-frame vmr-frame-main" data-frame-id="frame-main-${i}" data-flow-id="gemara" style="flex: 1 1 auto; min-height: 0; overflow: hidden">` +
          `<div class="vmr-frame-text vmr-frame-gemara" style="font-size: 13.5px; line-height: 1.6; text-align: justify">${text}</div></div>` +
          FlowPaginator.renderMultiApparatusBandsHtml(state, apparatuses, groups, i) +
          "</div>",
      );
    }
    return pages;
  }

  static getActiveApparatuses(state: DocumentState): PageApparatusEntry[] {
    const given = Array.isArray(state.footnoteApparatuses)
      ? state.footnoteApparatuses.filter((e): e is PageApparatusEntry => isObject(e) && typeof e.id === "string")
      : [];
    if (given.length > 0) return given;
    return paragraphsOf(state, "notes").length > 0 ? [{ ...ESTIMATE_DEFAULT_APPARATUS }] : [];
  }

  static renderMultiApparatusBandsHtml(
    state: DocumentState,
    apparatuses: readonly PageApparatusEntry[],
    groups: ReadonlyMap<string, StoryParagraph[][]>,
    i: number,
  ): string {
    let html = "";
    let primary = true;
    for (const entry of apparatuses) {
      const paragraphs = groups.get(entry.id)?.[i] ?? [];
      if (paragraphs.length === 0) continue;
      const id = escapeHtml(entry.id);
      if (entry.draw_separator_rule !== false) {
        const ratio = finite(entry.separator_length_ratio) ? entry.separator_length_ratio : primary ? 0.33 : 0.18;
        html +=
          `<div class="vmr-footnote-separator-rule" data-apparatus-id="${id}" data-rule-tier="${primary ? "primary" : "inter-apparatus"}" ` +
          `style="width: ${Math.round(ratio * 100)}%; height: ${primary ? "1px" : "0.75px"}; background: var(--vmr-ink-rule, currentColor); ` +
          `margin: ${primary ? 8 : 5}px 0 4px auto"></div>`;
      }
      const columns = Math.max(1, finite(entry.columns) ? Math.floor(entry.columns) : 1);
      const gapPt = finite(entry.column_gap_pt) ? entry.column_gap_pt : 12;
      const fontSize = positive(entry.font_size_pt) ? `${entry.font_size_pt}pt` : "9.5pt";
      const lineHeight = positive(entry.line_height_pt) ? `${entry.line_height_pt}pt` : "1.42";
      const family = typeof entry.font_family === "string" && entry.font_family.trim() !== "" ? cssFontFamily(entry.font_family) : undefined;
      let textStyle = `font-size: ${fontSize}; line-height: ${lineHeight};`;
      if (family) textStyle += ` font-family: ${family};`;
      if (columns > 1) textStyle += ` column-count: ${columns}; column-gap: ${gapPt}pt;`;
      textStyle += " text-align: justify; color: var(--vmr-ink-soft, inherit);";
      const defaults = { textAlign: "justify", fontSize, lineHeight, fontFamily: family, grepRules: rules(state), flowId: entry.id };
      html +=
        `<div class="vmr-interactive-frame vmr-frame-notes-box vmr-apparatus-band" data-frame-id="frame-${id}-${i}" data-flow-id="${id}" ` +
        `data-apparatus-columns="${columns}" data-apparatus-numbering="${escapeHtml(entry.numbering_style)}">` +
        `<div class="vmr-frame-text vmr-frame-notes" style="${escapeHtml(textStyle)}">${paragraphs.map((p) => renderParagraphHtml(p, defaults)).join("")}</div></div>`;
      primary = false;
    }
    return html;
  }

  static buildTalmudPageHtml(i: number, page: TalmudPage): string {
    const column = (side: "right" | "left", entry: TalmudColumn): string =>
      `<div class="vmr-col-${side}" data-frame-id="frame-${side}-${i}" data-flow-id="${entry.flowId}" style="min-width: 0; overflow: hidden">` +
      `<div style="text-align: center; font-weight: bold; font-size: 10px; border-bottom: 0.75px solid currentColor; margin-bottom: 4px">${escapeHtml(entry.title)}</div>` +
      `<div class="vmr-frame-text vmr-frame-comm" style="font-size: 10px; line-height: 1.48">` +
      (entry.paragraphs.length === 0 ? EMPTY_COLUMN : entry.paragraphs.map((p) => renderParagraphHtml(p, { textAlign: "justify" })).join("")) +
      "</div></div>";
    const lShape = page.lShape
      ? `<div class="vmr-lshape-box" style="border-top: 1px dashed currentColor; margin-top: 6px; padding-top: 4px; font-size: 9.5px; ` +
        `font-family: 'Noto Rashi Hebrew', serif; color: var(--vmr-ink-soft, inherit)">◄ <b>${escapeHtml(page.lShape)}</b> ` +
        `טקסט ${RASHI_ABBREVIATION} ממשיך ומתרחב על פני שתי העמודות מתחת לסוף הגמרא, כבדפוס וילנא.</div>`
      : "";
    const centre =
      `<div class="vmr-col-center" data-frame-id="frame-gemara-${i}" data-flow-id="gemara" style="min-width: 0; overflow: hidden; background: rgba(30, 74, 158, 0.03)">` +
      `<div style="text-align: center; font-weight: 800; font-size: 11px; margin-bottom: 4px">${escapeHtml(page.centreTitle)}</div>` +
      `<div class="vmr-frame-text vmr-frame-gemara" style="font-size: 13.5px; line-height: 1.55; font-weight: 600">` +
      (page.main.length === 0 ? EMPTY_COLUMN : page.main.map((p) => renderParagraphHtml(p, { textAlign: "justify" })).join("")) +
      lShape +
      "</div></div>";
    const notes =
      page.notes.length === 0
        ? ""
        : `<div class="vmr-col-notes" data-frame-id="frame-notes-${i}" data-flow-id="notes" style="max-height: 90px; overflow: hidden; border-top: 0.75px solid currentColor; padding-top: 4px">` +
          `<div class="vmr-frame-text vmr-frame-notes" style="font-size: 9px; line-height: 1.4">` +
          page.notes.map((p) => `<span data-para-id="${escapeHtml(p.id)}" style="display: inline-block; margin-inline-end: 12px">${sanitizeInlineMarkup(p.text ?? "")}</span>`).join("") +
          "</div></div>";
    return (
      `<div class="vmr-page-content" style="position: relative; display: flex; flex-direction: column; padding: 22px 24px; gap: 8px; height: 100%; box-sizing: border-box">` +
      `<div class="vmr-talmud-grid" style="display: grid; grid-template-columns: 1.05fr 1.35fr 1.05fr; column-gap: 12px; row-gap: 8px; flex: 1 1 auto; min-height: 0">` +
      column("right", page.right) +
      centre +
      column("left", page.left) +
      "</div>" +
      notes +
      "</div>"
    );
  }

  static renderCustomFlowsHtml(state: DocumentState, i: number): string {
    const meta = isObject(state.customFlowMetadata) ? state.customFlowMetadata : {};
    let html = "";
    for (const [flowId, entry] of Object.entries(meta)) {
      if (!isObject(entry)) continue;
      const paragraphs = paragraphsOf(state, flowId);
      if (paragraphs.length === 0) continue;
      const id = escapeHtml(flowId);
      const color = safeCssColor(entry.color) ?? "#1E4A9E";
      const name = escapeHtml(typeof entry.name === "string" ? entry.name : flowId);
      const label = (extra: string) => `<div style="color: ${color}; font-size: 9.5px; font-weight: bold">${name}${extra}</div>`;
      const texts = (list: StoryParagraph[], style: string, empty = "") =>
        list.map((p) => `<div data-para-id="${escapeHtml(p.id)}" style="${style}">${p.text ? sanitizeInlineMarkup(p.text) : empty}</div>`).join("");
      const frame = (className: string, where: string, frameStyle: string, extra: string, list: StoryParagraph[], paragraphStyle: string, empty = "") =>
        `<div class="${className}" data-layer="text-commentary" data-frame-id="frame-${id}-${where}-${i}" data-flow-id="${id}" style="${frameStyle}">` +
        label(extra) +
        texts(list, paragraphStyle, empty) +
        "</div>";
      if (entry.placement === "split-edges") {
        const half = Math.ceil(paragraphs.length / 2);
        for (const [where, list] of [["right", paragraphs.slice(0, half)], ["left", paragraphs.slice(half)]] as const) {
          const inner = where === "right" ? "left" : "right";
          html += frame(
            `vmr-col-split-${where}`,
            where,
            `position: absolute; ${where}: 8pt; top: 40pt; width: 62pt; max-height: 570pt; overflow: hidden; background: rgba(0, 0, 0, 0.02); border-${inner}: 1px dashed ${withAlpha(color, "66")}`,
            ` (${where === "right" ? "טור ימין" : "טור שמאל"})`,
            list,
            "font-size: 9.5px; line-height: 1.42; text-align: justify; margin-bottom: 0.45em",
            "\u00a0",
          );
        }
      } else if (entry.placement === "bottom") {
        html += frame(
          "vmr-custom-bottom-flow",
          "bottom",
          `border-top: 1px solid ${withAlpha(color, "88")}; max-height: 85pt; overflow: hidden; padding-top: 3px`,
          "",
          paragraphs,
          "display: inline-block; font-size: 9px; line-height: 1.38; margin-inline-end: 10px",
        );
      } else {
        html += frame(
          "vmr-custom-margin-flow",
          "margin",
          `position: absolute; right: 10pt; top: 45pt; width: 65pt; overflow: hidden; border: 1px dashed ${withAlpha(color, "66")}`,
          "",
          paragraphs,
          "font-size: 9.5px; line-height: 1.4",
        );
      }
    }
    return html;
  }
}

interface TalmudColumn {
  flowId: string;
  title: string;
  paragraphs: StoryParagraph[];
}

export interface TalmudPage {
  right: TalmudColumn;
  left: TalmudColumn;
  centreTitle: string;
  main: StoryParagraph[];
  notes: StoryParagraph[];
  lShape: string | undefined;
}
