// Where the surface's paragraph elements stand, and their order. They live in
// plain group elements of a bounded size, the surface's own children: the
// platform's text insertion costs in proportion to the number of blocks directly
// under the editable root, so a flat surface of a long story makes every
// keystroke slow. A group carries no meaning and no text of its own; a
// paragraph element that the platform's editing left directly on the surface
// still counts until the groups are balanced again.

export const GROUP_CLASS = "vmr-story-group";
export const DEFAULT_GROUP_SIZE = 64;
// Groups laid out whole, whatever the screen shows: see openGroupsAround.
export const OPEN_GROUP_CLASS = "vmr-story-group-open";
// Groups not rendered at all, far from the view, the selection and the story's ends (see ItemWindow).
export const HIDDEN_GROUP_CLASS = "vmr-story-group-hidden";

export const isParagraphNode = (node: Node): node is HTMLElement =>
  node.nodeType === 1 && (node as HTMLElement).tagName === "P" && (node as HTMLElement).hasAttribute("data-para-id");

export const isGroupNode = (node: Node | null): node is HTMLElement =>
  !!node && node.nodeType === 1 && (node as HTMLElement).tagName === "DIV" && (node as HTMLElement).classList.contains(GROUP_CLASS);

const isTopGroup = (surface: HTMLElement, node: Node | null): node is HTMLElement => isGroupNode(node) && node.parentNode === surface;

/** The ancestor (or the node itself) at the level of paragraph elements: a child of the surface or of one of its groups. */
export function paragraphLevelNode(surface: HTMLElement, node: Node | null): Node | undefined {
  let current = node;
  while (current && current.parentNode !== surface && !isTopGroup(surface, current.parentNode)) current = current.parentNode;
  return current && current !== surface ? current : undefined;
}

/** The paragraph element that holds a node. */
export function paragraphElementOf(surface: HTMLElement, node: Node | null): HTMLElement | undefined {
  const level = paragraphLevelNode(surface, node);
  return level && isParagraphNode(level) ? level : undefined;
}

/** Every paragraph element in the story's order. */
export function paragraphElements(surface: HTMLElement): HTMLElement[] {
  const out: HTMLElement[] = [];
  for (let child = surface.firstElementChild; child; child = child.nextElementSibling) {
    if (isGroupNode(child)) {
      for (let p = child.firstElementChild; p; p = p.nextElementSibling) if (isParagraphNode(p)) out.push(p);
    } else if (isParagraphNode(child)) out.push(child);
  }
  return out;
}

export function findParagraphElement(surface: HTMLElement, paraId: string): HTMLElement | undefined {
  for (let child = surface.firstElementChild; child; child = child.nextElementSibling) {
    if (isGroupNode(child)) {
      for (let p = child.firstElementChild; p; p = p.nextElementSibling) if (isParagraphNode(p) && p.getAttribute("data-para-id") === paraId) return p;
    } else if (isParagraphNode(child) && child.getAttribute("data-para-id") === paraId) return child;
  }
  return undefined;
}

/**
 * The position of a paragraph element in the story. Counting whole groups by
 * their element count is exact while groups hold paragraph elements alone; the
 * caller checks the answer against its model and reads the surface otherwise.
 */
export function paragraphIndex(surface: HTMLElement, element: HTMLElement): number {
  const parent = element.parentNode;
  if (!isTopGroup(surface, parent)) return paragraphElements(surface).indexOf(element);
  let index = 0;
  for (let before = parent.previousElementSibling; before; before = before.previousElementSibling) {
    index += isGroupNode(before) ? before.childElementCount : isParagraphNode(before) ? 1 : 0;
  }
  for (let sibling = element.previousElementSibling; sibling; sibling = sibling.previousElementSibling) index++;
  return index;
}

// The element next to a paragraph element in the story's order, across a
// group's edge (empty groups passed over); a paragraph element or nothing.
function adjacentParagraph(surface: HTMLElement, element: HTMLElement, forward: boolean): HTMLElement | undefined {
  const step = (e: Element): Element | null => (forward ? e.nextElementSibling : e.previousElementSibling);
  const inner = (group: Element): Element | null => (forward ? group.firstElementChild : group.lastElementChild);
  let near = step(element) ?? (isTopGroup(surface, element.parentNode) ? step(element.parentNode) : null);
  while (near && isTopGroup(surface, near)) near = inner(near) ?? step(near);
  return near && isParagraphNode(near) ? near : undefined;
}

export const previousParagraph = (surface: HTMLElement, element: HTMLElement): HTMLElement | undefined => adjacentParagraph(surface, element, false);
export const nextParagraph = (surface: HTMLElement, element: HTMLElement): HTMLElement | undefined => adjacentParagraph(surface, element, true);

/**
 * Marks the groups that hold the given nodes (the selection's ends; a group
 * itself where a point stands between its paragraphs), and their neighbours,
 * as laid out whole, and the surface's last group with them; the class of the
 * groups marked before is taken off. The platforms' editing goes wrong in and
 * next to content that skips layout, and a class takes effect at once, before
 * the next edit reads the layout. The platform's text insertion looks at the
 * end of the editable content on every key: were the last group skipped, each
 * key would lay it out again, a cost that grows with its paragraphs.
 * Answers the groups now marked.
 */
export function openGroupsAround(surface: HTMLElement, nodes: ReadonlyArray<Node | null>, before: ReadonlySet<Element>): Set<Element> {
  const open = new Set<Element>();
  const last = lastGroup(surface);
  if (last) open.add(last);
  for (const node of nodes) {
    const level = paragraphLevelNode(surface, node);
    const group = level && isTopGroup(surface, level) ? level : level?.parentNode;
    if (!isTopGroup(surface, group ?? null)) continue;
    const element = group as HTMLElement;
    for (const g of [element.previousElementSibling, element, element.nextElementSibling]) if (isGroupNode(g)) open.add(g);
  }
  for (const g of before) if (!open.has(g)) g.classList.remove(OPEN_GROUP_CLASS);
  for (const g of open) g.classList.add(OPEN_GROUP_CLASS);
  return open;
}

const lastGroup = (surface: HTMLElement): Element | undefined => (isGroupNode(surface.lastElementChild) ? surface.lastElementChild : undefined);

/** The surface's last group marked as laid out whole, the marks of `before` kept (see openGroupsAround); answers the groups now marked. */
export function openLastGroup(surface: HTMLElement, before: ReadonlySet<Element>): Set<Element> {
  const open = new Set(before);
  const last = lastGroup(surface);
  if (last) open.add(last);
  last?.classList.add(OPEN_GROUP_CLASS);
  return open;
}

/** The groups from the one that holds `a` to the one that holds `b`, in the story's order, whichever comes first. */
export function groupsBetween(surface: HTMLElement, a: Node | null, b: Node | null): HTMLElement[] {
  const groupOf = (node: Node | null): Node | null | undefined => {
    const level = paragraphLevelNode(surface, node);
    return level && isTopGroup(surface, level) ? level : level?.parentNode;
  };
  const ends = [groupOf(a), groupOf(b)];
  if (!ends.every((g) => isTopGroup(surface, g ?? null)) || ends[0] === ends[1]) return [];
  const out: HTMLElement[] = [];
  let inside = false;
  for (let child = surface.firstElementChild; child; child = child.nextElementSibling) {
    const end = child === ends[0] || child === ends[1];
    if (end || inside) if (isGroupNode(child)) out.push(child);
    if (end) {
      if (inside) break;
      inside = true;
    }
  }
  return out;
}

function newGroup(doc: Document): HTMLElement {
  const group = doc.createElement("div");
  group.className = GROUP_CLASS;
  return group;
}

/** The surface's content: the paragraph elements in groups of `size`. */
export function showInGroups(surface: HTMLElement, elements: readonly HTMLElement[], size: number): void {
  const groups: HTMLElement[] = [];
  for (let i = 0; i < elements.length; i += size) {
    const group = newGroup(surface.ownerDocument);
    group.append(...elements.slice(i, i + size));
    groups.push(group);
  }
  surface.replaceChildren(...groups);
}

/** Group elements inside a group (a paste of the editor's own content) give up their content in place. */
export function unwrapNestedGroups(surface: HTMLElement): boolean {
  let changed = false;
  for (let group = surface.firstElementChild; group; group = group.nextElementSibling) {
    if (!isGroupNode(group)) continue;
    for (let nested = group.getElementsByClassName(GROUP_CLASS)[0]; nested; nested = group.getElementsByClassName(GROUP_CLASS)[0]) {
      nested.replaceWith(...Array.from(nested.childNodes));
      changed = true;
    }
  }
  return changed;
}

const paragraphCount = (group: Element): number => {
  let n = 0;
  for (let p = group.firstElementChild; p; p = p.nextElementSibling) if (isParagraphNode(p)) n++;
  return n;
};

/**
 * Brings the groups back within bounds after an edit: paragraph elements left
 * on the surface join a neighbouring group, a group over `size` is cut into
 * near-equal parts, a small group joins a neighbour when both fit in one, and a
 * group with neither a paragraph nor text goes. Elements that hold the selection
 * stay where they are when one side can move instead, and the selection is set
 * again after the moves, so the caret does not move. Answers whether anything moved.
 */
export function balanceGroups(surface: HTMLElement, size: number): boolean {
  const doc = surface.ownerDocument;
  const selection = doc.getSelection();
  const points = selection && selection.rangeCount > 0 && selection.anchorNode && selection.focusNode
    ? ([selection.anchorNode, selection.anchorOffset, selection.focusNode, selection.focusOffset] as const)
    : undefined;
  const holdsSelection = (node: Node): boolean => !!points && (node.contains(points[0]) || node.contains(points[2]));
  let moved = false;

  // Paragraph elements directly on the surface: into the group before, else the one after, else a new one.
  for (let child = surface.firstElementChild; child; ) {
    const next = child.nextElementSibling;
    if (isParagraphNode(child)) {
      const before = child.previousElementSibling;
      const after = child.nextElementSibling;
      if (isGroupNode(before)) before.append(child);
      else if (isGroupNode(after)) after.prepend(child);
      else {
        const group = newGroup(doc);
        child.replaceWith(group);
        group.append(child);
      }
      moved = true;
    }
    child = next;
  }

  for (let group = surface.firstElementChild; group; ) {
    const next = group.nextElementSibling;
    if (!isGroupNode(group)) {
      group = next;
      continue;
    }
    const count = paragraphCount(group);
    if (count === 0 && (group.textContent ?? "") === "" && !holdsSelection(group)) {
      group.remove();
      moved = true;
    } else if (count > size) {
      splitGroup(group, Math.ceil(count / size), holdsSelection);
      moved = true;
    }
    group = next;
  }

  // A small group joins the smaller of its neighbours when the two fit in one.
  const small = Math.max(1, Math.floor(size / 4));
  for (let group = surface.firstElementChild; group; ) {
    if (!isGroupNode(group) || paragraphCount(group) >= small) {
      group = group.nextElementSibling;
      continue;
    }
    const count = paragraphCount(group);
    const candidates = [group.previousElementSibling, group.nextElementSibling].filter((g): g is HTMLElement => isGroupNode(g) && paragraphCount(g) + count <= size);
    const neighbour = candidates.sort((a, b) => paragraphCount(a) - paragraphCount(b))[0];
    if (!neighbour) {
      group = group.nextElementSibling;
      continue;
    }
    const neighbourFirst = neighbour === group.nextElementSibling;
    // Move the side that does not hold the selection.
    const [from, into] = holdsSelection(group) ? [neighbour, group] : [group, neighbour];
    if ((into === group) === neighbourFirst) into.append(...Array.from(from.childNodes));
    else into.prepend(...Array.from(from.childNodes));
    from.remove();
    moved = true;
    group = into;
  }

  if (moved && points && points.every((p) => typeof p === "number" || (surface.contains(p as Node) && !isGroupNode(p as Node) && p !== surface))) {
    const s = doc.getSelection();
    if (s && (s.anchorNode !== points[0] || s.anchorOffset !== points[1] || s.focusNode !== points[2] || s.focusOffset !== points[3])) {
      try {
        s.setBaseAndExtent(points[0], points[1], points[2], points[3]);
      } catch {
        // Ignored: the selection stays where the moves left it.
      }
    }
  }
  return moved;
}

// Cuts a group into `parts` near-equal groups; the part that holds the
// selection stays in the original element, the others are new groups around it.
function splitGroup(group: HTMLElement, parts: number, holdsSelection: (node: Node) => boolean): void {
  const children = Array.from(group.childNodes);
  const paragraphs = children.filter(isParagraphNode);
  const per = Math.ceil(paragraphs.length / parts);
  const chunks: Node[][] = [];
  let current: Node[] = [];
  let seen = 0;
  for (const node of children) {
    if (isParagraphNode(node)) {
      if (seen > 0 && seen % per === 0) {
        chunks.push(current);
        current = [];
      }
      seen++;
    }
    current.push(node);
  }
  chunks.push(current);
  let kept = chunks.findIndex((nodes) => nodes.some(holdsSelection));
  if (kept < 0) kept = 0;
  const doc = group.ownerDocument;
  let last: HTMLElement = group;
  chunks.forEach((nodes, i) => {
    if (i === kept) return;
    const fresh = newGroup(doc);
    fresh.append(...nodes);
    if (i < kept) group.before(fresh);
    else {
      last.after(fresh);
      last = fresh;
    }
  });
}
