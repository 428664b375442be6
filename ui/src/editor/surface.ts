// Reading the editing surface back into paragraphs, and keeping its paragraph
// elements sound: every id once, and no text outside a paragraph element (on
// the surface or in one of its groups).
import { generateCrockfordUlid } from "../document/ids.ts";
import type { StoryParagraph } from "../document/types.ts";
import { parseParagraphDom } from "./paragraphDom.ts";
import { isGroupNode, isParagraphNode, paragraphElements, unwrapNestedGroups } from "./paragraphList.ts";
import { areFormatsEqual } from "../document/spans.ts";


/**
 * Gives every paragraph element a distinct id: a repeated one gets a full stop
 * and the smallest counter that no element carries. Answers whether any id changed.
 */
export function dedupeParagraphIds(surface: HTMLElement): boolean {
  const elements = paragraphElements(surface);
  const onSurface = new Set(elements.map((e) => e.getAttribute("data-para-id")!));
  if (onSurface.size === elements.length) return false;
  const seen = new Set<string>();
  for (const element of elements) {
    const id = element.getAttribute("data-para-id")!;
    if (!seen.has(id)) {
      seen.add(id);
      continue;
    }
    let counter = 1;
    while (seen.has(`${id}.${counter}`) || onSurface.has(`${id}.${counter}`)) counter++;
    const fresh = `${id}.${counter}`;
    element.setAttribute("data-para-id", fresh);
    seen.add(fresh);
    onSurface.add(fresh);
  }
  return true;
}

const isBlock = (node: Node): boolean => node.nodeType === 1 && ["P", "DIV"].includes((node as HTMLElement).tagName);

const isLayoutBreak = (node: Node): boolean => node.nodeType === 3 && /^[\r\n\t]+$/.test(node.nodeValue ?? "");

const hasText = (nodes: readonly Node[]): boolean => nodes.some((n) => !isLayoutBreak(n) && (n.textContent ?? "") !== "");

/**
 * Puts text that the platform's editing left outside paragraph elements (after
 * select all and typing, or a paste of bare text) into new paragraphs of the
 * flow's default style at its place, so what the surface shows is the story.
 * A caret inside the moved nodes stays where it was. Answers whether anything moved.
 */
export function adoptStrayContent(surface: HTMLElement, mintId: () => string = () => generateCrockfordUlid()): boolean {
  const doc = surface.ownerDocument;
  const selection = doc.getSelection();
  const caret = selection && selection.rangeCount > 0 && selection.isCollapsed ? [selection.anchorNode, selection.anchorOffset] as const : undefined;
  let changed = unwrapNestedGroups(surface);
  let group: Node[] = [];
  let container: HTMLElement = surface;
  const wrap = (before: Node | null): void => {
    const nodes = group;
    group = [];
    // Line breaks between blocks (pasted markup) are layout, not text.
    if (nodes.length > 0 && nodes.every(isLayoutBreak)) {
      for (const node of nodes) node.parentNode?.removeChild(node);
      return;
    }
    if (!hasText(nodes)) return;
    const p = doc.createElement("p");
    p.setAttribute("data-para-id", mintId());
    p.setAttribute("data-style-id", "");
    container.insertBefore(p, before);
    for (const node of nodes) {
      if (isLayoutBreak(node)) {
        node.parentNode?.removeChild(node);
        continue;
      }
      // A block without an id gives its content, not itself.
      if (isBlock(node)) {
        p.append(...Array.from(node.childNodes));
        node.parentNode?.removeChild(node);
      } else p.append(node);
    }
    changed = true;
  };
  // The surface itself, then each group: stray content in a group stays in it.
  const containers = [surface, ...Array.from(surface.children).filter(isGroupNode)];
  for (container of containers) {
    for (const child of Array.from(container.childNodes)) {
      if (isParagraphNode(child) || (container === surface && isGroupNode(child))) wrap(child);
      else if (isBlock(child)) {
        // Each block without an id is a paragraph of its own.
        wrap(child);
        group.push(child);
        wrap(child.nextSibling);
      } else group.push(child);
    }
    wrap(null);
  }
  if (changed && caret && caret[0] && surface.contains(caret[0])) {
    try {
      selection!.collapse(caret[0], caret[1]);
    } catch {
      // Ignored: the caret stays where the platform put it.
    }
  }
  return changed;
}

function sameSpans(a: StoryParagraph["spans"], b: StoryParagraph["spans"]): boolean {
  const x = a ?? [];
  const y = b ?? [];
  return x.length === y.length && x.every((s, i) => s.start === y[i]!.start && s.end === y[i]!.end && areFormatsEqual(s.format, y[i]!.format));
}

function samePatch(a: StoryParagraph["patch"], b: StoryParagraph["patch"]): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

/**
 * A paragraph read from its element, with the fields the element cannot carry
 * (picture, ornament, table-row data, ...) kept from the model's paragraph of
 * that id. When nothing changed the model's own object is answered, so history
 * steps share what an edit left alone.
 */
export function readParagraphElement(element: HTMLElement, model: StoryParagraph | undefined): StoryParagraph {
  const read = parseParagraphDom(element);
  if (!model || model.id !== read.id) return read;
  if (model.text === read.text && (model.styleId ?? "") === read.styleId && sameSpans(model.spans, read.spans) && samePatch(model.patch, read.patch)) {
    return model;
  }
  const merged: StoryParagraph = { ...model, ...read };
  if (!read.spans) delete merged.spans;
  if (!read.patch) delete merged.patch;
  return merged;
}

export function readSurface(surface: HTMLElement, model: readonly StoryParagraph[]): StoryParagraph[] {
  const byId = new Map(model.map((p) => [p.id, p]));
  return paragraphElements(surface).map((e) => readParagraphElement(e, byId.get(e.getAttribute("data-para-id")!)));
}
