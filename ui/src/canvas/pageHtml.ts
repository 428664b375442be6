// The host's laid-out pages as page descriptors: one block of HTML per page
// with every frame, line, column rule, image and ornament at its position.
import { colorJsonToCss } from "../document/colors.ts";
import { toHebrewGematria } from "../document/hebrew/gematria.ts";
import type { PageDescriptor } from "../document/pageDescriptor.ts";
import { escapeHtml, pt, safeCssColor } from "../document/escape.ts";
import { emitFrame, footnoteRanks } from "./frameHtml.ts";
import { locateLines, type LineLookup, type LocatedLine } from "./locateLines.ts";
import { finiteOr, listOf, type EngineFrame, type EngineLine, type EnginePage, type EngineRect } from "./typesetAnswer.ts";

export const A4_WIDTH_PT = 595.28;
export const A4_HEIGHT_PT = 841.89;

const placed = (rect: EngineRect | undefined): string => {
  const r = rect ?? {};
  return `position: absolute; left: ${pt(finiteOr(r.x, 0))}; top: ${pt(finiteOr(r.y, 0))}; width: ${pt(finiteOr(r.width, 0))}; height: ${pt(finiteOr(r.height, 0))};`;
};

const ORNAMENT_DRAWINGS: Readonly<Record<string, string>> = {
  crown_torah:
    '<svg viewBox="0 0 80 40" width="100%" height="100%" fill="none" stroke="currentColor" stroke-width="1.5">' +
    '<path d="M14 30 L10 10 L26 20 L40 6 L54 20 L70 10 L66 30 Z"/><rect x="12" y="32" width="56" height="4" fill="currentColor"/>' +
    '<circle cx="10" cy="8" r="2" fill="currentColor"/><circle cx="40" cy="4" r="2" fill="currentColor"/><circle cx="70" cy="8" r="2" fill="currentColor"/></svg>',
  menorah_divider:
    '<svg viewBox="0 0 120 30" width="100%" height="100%" fill="none" stroke="currentColor" stroke-width="1.2">' +
    '<line x1="2" y1="22" x2="36" y2="22"/><line x1="84" y1="22" x2="118" y2="22"/>' +
    '<line x1="60" y1="6" x2="60" y2="26"/><path d="M42 8 Q42 20 60 20 Q78 20 78 8"/><path d="M48 8 Q48 16 60 16 Q72 16 72 8"/>' +
    '<path d="M54 8 Q54 12 60 12 Q66 12 66 8"/><line x1="52" y1="27" x2="68" y2="27"/></svg>',
  floral_parasha:
    '<svg viewBox="0 0 80 30" width="100%" height="100%" fill="none" stroke="currentColor" stroke-width="1.2">' +
    '<ellipse cx="40" cy="9" rx="3" ry="6"/><ellipse cx="40" cy="21" rx="3" ry="6"/><ellipse cx="34" cy="15" rx="6" ry="3"/>' +
    '<ellipse cx="46" cy="15" rx="6" ry="3"/><circle cx="40" cy="15" r="1.5" fill="currentColor"/>' +
    '<path d="M8 15 Q18 7 28 15 Q18 23 8 15 Z"/><path d="M72 15 Q62 7 52 15 Q62 23 72 15 Z"/></svg>',
  star_tailpiece:
    '<svg viewBox="0 0 40 40" width="100%" height="100%" fill="none" stroke="currentColor" stroke-width="1.2">' +
    '<polygon points="20,4 34,28 6,28"/><polygon points="20,36 6,12 34,12"/><circle cx="20" cy="20" r="2" fill="currentColor"/></svg>',
};
const PLAIN_ORNAMENT =
  '<svg viewBox="0 0 80 20" width="100%" height="100%" stroke="currentColor" stroke-width="1"><line x1="0" y1="10" x2="80" y2="10"/></svg>';

function columnRuleHtml(rule: unknown): string {
  const [x, top, , bottom] = listOf<number>(rule).map((v) => finiteOr(v, 0));
  return (
    `<div class="vmr-column-rule" style="position: absolute; left: ${pt(x ?? 0)}; top: ${pt(top ?? 0)}; width: 0.4pt; ` +
    `height: ${pt(Math.max(0, (bottom ?? 0) - (top ?? 0)))}; background: rgba(40, 40, 40, 0.45); pointer-events: none;"></div>`
  );
}

function imageHtml(image: EnginePage["images"] extends (infer T)[] | undefined ? T : never): string {
  const dpi = Math.round(Math.min(finiteOr(image.effective_dpi_x, 0), finiteOr(image.effective_dpi_y, 0)));
  const low = dpi > 0 && dpi < 300 ? " vmr-low-dpi" : "";
  const path = typeof image.asset_path === "string" ? image.asset_path : "";
  return (
    `<div class="vmr-placed-image${low}" data-asset-path="${escapeHtml(path)}" data-dpi="${dpi}" ` +
    `style="${placed(image.rect)} border: 0.5pt dashed #64748b; background: rgba(100, 116, 139, 0.06); box-sizing: border-box; overflow: hidden;">` +
    `<span style="direction: ltr; font-size: 7pt; display: block;">${escapeHtml(path)} (${dpi} DPI)</span></div>`
  );
}

function ornamentHtml(ornament: EnginePage["ornaments"] extends (infer T)[] | undefined ? T : never): string {
  const id = typeof ornament.ornament_id === "string" ? ornament.ornament_id : "";
  const color = safeCssColor(colorJsonToCss(ornament.color)) ?? "#1C1B18";
  const drawing = Object.hasOwn(ORNAMENT_DRAWINGS, id) ? ORNAMENT_DRAWINGS[id] : PLAIN_ORNAMENT;
  return (
    `<div class="vmr-placed-ornament" data-ornament-id="${escapeHtml(id)}" ` +
    `style="${placed(ornament.rect)} display: flex; align-items: center; justify-content: center; color: ${color};">${drawing}</div>`
  );
}

const PAGE_BOX = "position: relative; width: 100%; height: 100%; overflow: hidden;";

function blankPageHtml(pageIndex: number): string {
  return (
    `<div class="vmr-page-layout-engine vmr-page-blank" data-page-index="${pageIndex}" style="${PAGE_BOX}">` +
    '<div class="vmr-blank-page-notice" style="position: absolute; inset: 0; display: flex; align-items: center; justify-content: center; ' +
    'font-size: 11px; font-style: italic; color: var(--vmr-text-muted, #777); opacity: 0.5;">[עמוד חלק]</div></div>'
  );
}

// Reused by every page: the pieces of the page being built.
const pageParts: string[] = [];

/** One page's descriptor; its lines' places in their paragraphs come from `located`. */
export function pageDescriptor(page: EnginePage, located: ReadonlyMap<EngineLine, LocatedLine> | undefined): PageDescriptor {
  const pageIndex = finiteOr(page.page_index, 0);
  const descriptor: PageDescriptor = {
    pageIndex,
    gematriaNumber: typeof page.page_number_gematria === "string" ? page.page_number_gematria : toHebrewGematria(pageIndex + 1),
    widthPt: finiteOr(page.dimensions?.width, A4_WIDTH_PT),
    heightPt: finiteOr(page.dimensions?.height, A4_HEIGHT_PT),
    htmlContent: "",
  };
  if (page.is_blank) {
    descriptor.gematriaNumber = "";
    descriptor.htmlContent = blankPageHtml(pageIndex);
    return descriptor;
  }
  const frames = listOf<EngineFrame>(page.frames);
  const ranks = footnoteRanks(frames);
  // The page's pieces are joined once into one flat text: a text grown by
  // appending stays a tree of every piece, which the canvas would flatten
  // anyway and which keeps thousands of small strings alive until then.
  const parts = pageParts;
  parts.length = 0;
  parts.push(`<div class="vmr-page-layout-engine" data-page-index="${pageIndex}" style="${PAGE_BOX}">`);
  for (const rule of listOf(page.column_rules)) parts.push(columnRuleHtml(rule));
  for (const image of listOf(page.images)) parts.push(imageHtml(image ?? {}));
  for (const ornament of listOf(page.ornaments)) parts.push(ornamentHtml(ornament ?? {}));
  for (const frame of frames) emitFrame(parts, frame ?? {}, pageIndex, ranks.get(frame) ?? -1, located);
  parts.push("</div>");
  descriptor.htmlContent = parts.join("");
  parts.length = 0;
  return descriptor;
}

// The HTML of the pages read last, by descriptor: a sheet and its miniature
// read their page's HTML a few times while they are drawn.
const RECENT_HTML_PAGES = 48;
const recentHtml = new Map<PageDescriptor, string>();

function rememberedHtml(descriptor: PageDescriptor, make: () => string): string {
  let html = recentHtml.get(descriptor);
  if (html !== undefined) {
    recentHtml.delete(descriptor);
  } else {
    html = make();
    if (recentHtml.size >= RECENT_HTML_PAGES) recentHtml.delete(recentHtml.keys().next().value!);
  }
  recentHtml.set(descriptor, html);
  return html;
}

/**
 * The descriptor `pageDescriptor` gives, its HTML made when it is read
 * rather than held: a book of thousands of pages keeps the pages' records,
 * which it holds anyway, and the HTML of the few pages drawn. The page and
 * its lines' places are never changed once laid out, so the HTML made at
 * any time is the same text. `located` gives the place of each line,
 * read when the HTML is made.
 */
export function pageDescriptorOnDemand(page: EnginePage, located: (() => ReadonlyMap<EngineLine, LocatedLine>) | undefined): PageDescriptor {
  if (page.is_blank) return pageDescriptor(page, undefined);
  const pageIndex = finiteOr(page.page_index, 0);
  const descriptor = {
    pageIndex,
    gematriaNumber: typeof page.page_number_gematria === "string" ? page.page_number_gematria : toHebrewGematria(pageIndex + 1),
    widthPt: finiteOr(page.dimensions?.width, A4_WIDTH_PT),
    heightPt: finiteOr(page.dimensions?.height, A4_HEIGHT_PT),
  } as PageDescriptor;
  Object.defineProperty(descriptor, "htmlContent", {
    enumerable: true,
    configurable: true,
    get(this: PageDescriptor): string {
      return rememberedHtml(this, () => pageDescriptor(page, located?.()).htmlContent);
    },
    // Written over, it is plain text like any other descriptor's.
    set(this: PageDescriptor, html: string) {
      Object.defineProperty(this, "htmlContent", { value: html, writable: true, enumerable: true, configurable: true });
    },
  });
  return descriptor;
}

/**
 * A copy of a descriptor with some fields changed; HTML made on reading
 * stays so in the copy.
 */
export function changedDescriptor(descriptor: PageDescriptor, fields: Partial<PageDescriptor>): PageDescriptor {
  const copy = Object.defineProperties({}, Object.getOwnPropertyDescriptors(descriptor)) as PageDescriptor;
  return Object.assign(copy, fields);
}

export function* allLines(pages: readonly EnginePage[]): Generator<EngineLine> {
  for (const page of pages) {
    for (const frame of listOf<EngineFrame>(page?.frames)) for (const line of listOf<EngineLine>(frame?.lines)) if (line) yield line;
  }
}

/** The records of a page list that can be pages. */
export function enginePageList(pages: unknown): EnginePage[] {
  if (!Array.isArray(pages)) return [];
  return (pages as unknown[]).filter((page): page is EnginePage => typeof page === "object" && page !== null);
}

/** The page descriptors of the host's laid-out pages; the lookup brings the page's span formatting. */
export function layoutToPageDescriptors(pages: unknown, lookup?: LineLookup): PageDescriptor[] {
  const list = enginePageList(pages);
  const located = lookup ? locateLines(allLines(list), lookup) : undefined;
  return list.map((page) => pageDescriptor(page, located));
}
