// Page miniatures of the structure bar: inert, scaled copies of a page's HTML.

export const MINIATURE_WIDTH_PX = 48;
const PX_PER_PT = 96 / 72;

export interface MiniaturePage {
  htmlContent?: string;
  widthPt?: number;
  heightPt?: number;
}

const positive = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value > 0;

/** The card's height for a page 50 px wide, or nothing without both sizes. */
export function thumbHeightPx(page: Pick<MiniaturePage, "widthPt" | "heightPt">): number | undefined {
  if (!positive(page.widthPt) || !positive(page.heightPt)) return undefined;
  return Math.round((50 * page.heightPt) / page.widthPt);
}

/** The placeholder a card shows until its miniature is built. */
export function pageThumbDrawing(): string {
  return (
    '<div class="vmr-thumb-drawing" aria-hidden="true">' +
    '<div style="position:absolute;top:5px;left:5px;right:5px;height:1px;background:currentColor;opacity:0.6"></div>' +
    '<div style="position:absolute;top:10px;left:6px;right:6px;bottom:6px;border:1px dashed currentColor;opacity:0.4"></div>' +
    "</div>"
  );
}

// What would let a copy answer the canvas's selectors and clicks.
function neutralise(root: Element): void {
  for (const element of [root, ...Array.from(root.querySelectorAll("*"))]) {
    element.removeAttribute("id");
    element.removeAttribute("data-para-id");
    element.removeAttribute("data-frame-id");
    element.classList.remove("vmr-interactive-frame");
    if (element.classList.length === 0) element.removeAttribute("class");
  }
}

/** Replaces the card's content by a scaled copy of the page; leaves it as it is for a page without HTML or sizes. */
export function mountPageMiniature(card: HTMLElement, page: MiniaturePage): boolean {
  const html = typeof page.htmlContent === "string" ? page.htmlContent : "";
  if (html.trim() === "" || !positive(page.widthPt) || !positive(page.heightPt)) return false;
  const doc = card.ownerDocument;
  const engine = html.includes("vmr-page-layout-engine");
  const size = `width:${page.widthPt}pt;height:${page.heightPt}pt;`;

  const holder = doc.createElement("div");
  holder.className = "vmr-thumb-mini";
  holder.setAttribute("aria-hidden", "true");
  holder.style.cssText = `${size}transform:scale(${MINIATURE_WIDTH_PX / (page.widthPt * PX_PER_PT)});position:absolute;top:0;left:0;transform-origin:top left;pointer-events:none;`;

  const sheet = doc.createElement("div");
  sheet.className = engine ? "vmr-page-sheet vmr-page-engine-layout" : "vmr-page-sheet";
  sheet.style.cssText = size + (engine ? "padding:0;" : "") + "position:relative;overflow:hidden;";

  const content = doc.createElement("div");
  content.className = "vmr-page-content";
  content.style.cssText = engine ? "position:absolute;inset:0;overflow:hidden;" : "display:flex;flex-direction:column;height:100%;overflow:hidden;";
  content.innerHTML = html;
  for (const child of Array.from(content.children)) neutralise(child);

  sheet.appendChild(content);
  holder.appendChild(sheet);
  card.replaceChildren(holder);
  return true;
}
