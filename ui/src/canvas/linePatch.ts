// A mounted engine page brought to a new layout of it by replacing only the
// lines that differ, where nothing else of the page did: the frames keep
// their elements (and with them their wiring, selection and place), and the
// browser lays out again the lines an edit changed, not the whole page.

function parsedPage(doc: Document, html: string): Element | null {
  const template = doc.createElement("template");
  template.innerHTML = html;
  const root = template.content.firstElementChild;
  return root && root.classList.contains("vmr-page-layout-engine") && template.content.childElementCount === 1 ? root : null;
}

function sameAttributes(a: Element, b: Element): boolean {
  if (a.tagName !== b.tagName || a.attributes.length !== b.attributes.length) return false;
  for (const attribute of Array.from(a.attributes)) if (b.getAttribute(attribute.name) !== attribute.value) return false;
  return true;
}

const isFrame = (element: Element): boolean => element.classList.contains("vmr-interactive-frame");
const innerOf = (frame: Element): Element | null => (frame.firstElementChild?.classList.contains("vmr-frame-inner") ? frame.firstElementChild : null);

/**
 * Replaces in `live` (the mounted root of the page `before` gave) the lines
 * that differ in `after`; false, leaving `live` as it was, when anything
 * besides lines differs or `live` does not hold what `before` gave.
 */
export function patchPageLines(live: Element, before: string, after: string): boolean {
  const doc = live.ownerDocument;
  const old = parsedPage(doc, before);
  const now = parsedPage(doc, after);
  if (!old || !now || !sameAttributes(old, now) || !sameAttributes(old, live)) return false;
  const count = old.childElementCount;
  if (now.childElementCount !== count || live.childElementCount !== count) return false;
  const swaps: Array<[Element, Element]> = [];
  for (let i = 0; i < count; i++) {
    const a = old.children[i]!;
    const b = now.children[i]!;
    const l = live.children[i]!;
    if (!isFrame(a)) {
      if (!a.isEqualNode(b)) return false;
      continue;
    }
    // A frame: its own markup and its inner box the same, line by line.
    const innerA = innerOf(a);
    const innerB = innerOf(b);
    const innerL = innerOf(l);
    if (!innerA || !innerB || !innerL || a.childElementCount !== 1 || b.childElementCount !== 1) return false;
    // The live frame and its inner box carry the canvas's wiring; their lines are as the markup made them.
    if (!sameAttributes(a, b) || !isFrame(l) || !sameAttributes(innerA, innerB)) return false;
    const lines = innerA.childNodes.length;
    if (innerB.childNodes.length !== lines || innerL.childNodes.length !== lines) return false;
    for (let j = 0; j < lines; j++) {
      const lineA = innerA.childNodes[j]!;
      const lineB = innerB.childNodes[j]!;
      if (!lineA.isEqualNode(innerL.childNodes[j]!)) return false;
      if (!lineA.isEqualNode(lineB)) swaps.push([innerL.childNodes[j] as Element, lineB as Element]);
    }
  }
  for (const [line, replacement] of swaps) line.replaceWith(replacement);
  return true;
}
