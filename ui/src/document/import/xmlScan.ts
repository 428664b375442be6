// One linear pass over a WordprocessingML text: every tag's place, name and
// kind, and for each opening tag its closing partner (matched by depth among
// tags of the same name). The Word stages find their elements through this
// index, so a document of tens of megabytes, or one with unclosed tags, costs
// one scan and every later lookup walks only the range it asks about.

const OPEN = 0;
const CLOSE = 1;
const SELF = 2;

export interface XmlIndex {
  readonly text: string;
  readonly count: number;
  /** Offset of "<" and one past ">" of each tag. */
  readonly start: Int32Array;
  readonly end: Int32Array;
  readonly kind: Uint8Array;
  /** Interned name of each tag. */
  readonly name: Int32Array;
  /** For an opening tag, the index of its closing tag; -1 when it has none. */
  readonly partner: Int32Array;
  readonly names: Map<string, number>;
  /** Per name, the indices of its opening and self-closing tags, made on first use. */
  readonly occurrences: Map<number, Int32Array>;
}

/** An element: its opening tag (or a self-closing one) in an index. */
export interface XmlElement {
  readonly index: XmlIndex;
  readonly tag: number;
}

function isNameEnd(code: number): boolean {
  // white space, "/", ">"
  return code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d || code === 0x2f || code === 0x3e;
}

/** Scans the whole text once. Markup that is not a tag (comments, declarations) is skipped. */
export function scanXml(text: string): XmlIndex {
  let capacity = 1024;
  let start = new Int32Array(capacity);
  let end = new Int32Array(capacity);
  let kind = new Uint8Array(capacity);
  let name = new Int32Array(capacity);
  let count = 0;
  const names = new Map<string, number>();
  const length = text.length;
  let i = text.indexOf("<");
  while (i >= 0 && i < length) {
    const next = text.charCodeAt(i + 1);
    if (next === 0x21 /* ! */ || next === 0x3f /* ? */) {
      const closer = text.startsWith("<!--", i) ? "-->" : text.startsWith("<![CDATA[", i) ? "]]>" : next === 0x3f ? "?>" : ">";
      const stop = text.indexOf(closer, i + 2);
      if (stop < 0) break;
      i = text.indexOf("<", stop + closer.length);
      continue;
    }
    const closing = next === 0x2f;
    let j = closing ? i + 2 : i + 1;
    const nameStart = j;
    while (j < length && !isNameEnd(text.charCodeAt(j))) j++;
    const tagName = text.slice(nameStart, j);
    // Find ">" outside quoted attribute values.
    let quote = 0;
    while (j < length) {
      const c = text.charCodeAt(j);
      if (quote !== 0) {
        if (c === quote) quote = 0;
      } else if (c === 0x22 || c === 0x27) {
        quote = c;
      } else if (c === 0x3e) {
        break;
      } else if (c === 0x3c) {
        // A stray "<" inside a tag: the tag was never finished.
        break;
      }
      j++;
    }
    if (j >= length) break;
    if (text.charCodeAt(j) !== 0x3e || tagName === "") {
      i = text.indexOf("<", j);
      continue;
    }
    if (count === capacity) {
      capacity *= 2;
      start = grow(start, capacity);
      end = grow(end, capacity);
      name = grow(name, capacity);
      const k = new Uint8Array(capacity);
      k.set(kind);
      kind = k;
    }
    let id = names.get(tagName);
    if (id === undefined) {
      id = names.size;
      names.set(tagName, id);
    }
    start[count] = i;
    end[count] = j + 1;
    name[count] = id;
    kind[count] = closing ? CLOSE : text.charCodeAt(j - 1) === 0x2f ? SELF : OPEN;
    count++;
    i = text.indexOf("<", j + 1);
  }
  const partner = new Int32Array(count).fill(-1);
  const stacks: number[][] = [];
  for (let t = 0; t < count; t++) {
    const k = kind[t]!;
    if (k === SELF) continue;
    const n = name[t]!;
    const stack = (stacks[n] ??= []);
    if (k === OPEN) stack.push(t);
    else if (stack.length > 0) partner[stack.pop()!] = t;
  }
  return { text, count, start, end, kind, name, partner, names, occurrences: new Map() };
}

function grow(array: Int32Array, capacity: number): Int32Array<ArrayBuffer> {
  const bigger = new Int32Array(capacity);
  bigger.set(array);
  return bigger;
}

/** The whole text as one element, for searches over everything. */
export function rootOf(index: XmlIndex): XmlElement {
  return { index, tag: -1 };
}

/**
 * The first tag index inside the element and one past its last. An opening
 * tag without a closing one holds nothing: the callers that walk blocks and
 * children give such an element its own closed copy first.
 */
function innerTags(el: XmlElement): [number, number] {
  const { index, tag } = el;
  if (tag < 0) return [0, index.count];
  const close = index.partner[tag]!;
  if (index.kind[tag] !== OPEN || close < 0) return [tag + 1, tag + 1];
  return [tag + 1, close];
}

/** The element from tag `from` up to (not including) tag `to`, closed and scanned on its own. */
function closedCopy(index: XmlIndex, from: number, to: number, name: string): XmlElement {
  const stop = to < index.count ? index.start[to]! : index.text.length;
  return { index: scanXml(index.text.slice(index.start[from]!, stop) + `</${name}>`), tag: 0 };
}

export function hasClosingTag(el: XmlElement): boolean {
  return el.tag >= 0 && el.index.kind[el.tag] === OPEN && el.index.partner[el.tag]! >= 0;
}

export function tagName(el: XmlElement): string {
  const { index, tag } = el;
  if (tag < 0) return "";
  let s = index.start[tag]! + 1;
  let e = s;
  const text = index.text;
  while (e < index.end[tag]! && !isNameEnd(text.charCodeAt(e))) e++;
  return text.slice(s, e);
}

/** The text between the opening and the closing tag ("" for a self-closing or unclosed one). */
export function innerXml(el: XmlElement): string {
  const { index, tag } = el;
  if (tag < 0) return index.text;
  const close = index.partner[tag]!;
  if (index.kind[tag] !== OPEN || close < 0) return "";
  return index.text.slice(index.end[tag]!, index.start[close]!);
}

function occurrencesOf(index: XmlIndex, id: number): Int32Array {
  let list = index.occurrences.get(id);
  if (list) return list;
  let n = 0;
  for (let t = 0; t < index.count; t++) if (index.name[t] === id && index.kind[t] !== CLOSE) n++;
  list = new Int32Array(n);
  n = 0;
  for (let t = 0; t < index.count; t++) if (index.name[t] === id && index.kind[t] !== CLOSE) list[n++] = t;
  index.occurrences.set(id, list);
  return list;
}

function lowerBound(list: Int32Array, value: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (list[mid]! < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Elements of that name anywhere inside, in document order (nested ones included). */
export function descendants(el: XmlElement, tagName: string): XmlElement[] {
  const { index } = el;
  const id = index.names.get(tagName);
  const found: XmlElement[] = [];
  if (id === undefined) return found;
  const [first, last] = innerTags(el);
  const list = occurrencesOf(index, id);
  for (let k = lowerBound(list, first); k < list.length && list[k]! < last; k++) found.push({ index, tag: list[k]! });
  return found;
}

export function firstDescendant(el: XmlElement, tagName: string): XmlElement | undefined {
  const { index } = el;
  const id = index.names.get(tagName);
  if (id === undefined) return undefined;
  const [first, last] = innerTags(el);
  const list = occurrencesOf(index, id);
  const k = lowerBound(list, first);
  return k < list.length && list[k]! < last ? { index, tag: list[k]! } : undefined;
}

export function hasDescendant(el: XmlElement, tagName: string): boolean {
  return firstDescendant(el, tagName) !== undefined;
}

/**
 * The element's direct children of one name. A child whose closing tag is
 * missing runs to the next child of that name (or the parent's end) and is
 * given as a closed copy of that stretch.
 */
export function children(el: XmlElement, tagName: string): XmlElement[] {
  const { index } = el;
  const id = index.names.get(tagName);
  const found: XmlElement[] = [];
  if (id === undefined) return found;
  const [first, last] = innerTags(el);
  let t = first;
  while (t < last) {
    const k = index.kind[t]!;
    const close = index.partner[t]!;
    if (k === OPEN && close >= 0 && close < last) {
      if (index.name[t] === id) found.push({ index, tag: t });
      t = close + 1;
      continue;
    }
    if (index.name[t] === id && k === SELF) found.push({ index, tag: t });
    if (index.name[t] === id && k === OPEN) {
      let u = t + 1;
      while (u < last && !(index.name[u] === id && index.kind[u] === OPEN)) u++;
      found.push(closedCopy(index, t, u, tagName));
      t = u;
      continue;
    }
    t++;
  }
  return found;
}

/**
 * Top-level blocks of the given names: each block counts the depth of its own
 * kind, so a paragraph inside a table belongs to the table. A block whose
 * closing tag is missing ends where the next block of either kind begins.
 */
export function topLevelBlocks(el: XmlElement, blockNames: readonly string[]): Block[] {
  const { index } = el;
  const ids = new Set<number>();
  for (const n of blockNames) {
    const id = index.names.get(n);
    if (id !== undefined) ids.add(id);
  }
  const blocks: Block[] = [];
  const [first, last] = innerTags(el);
  let t = first;
  while (t < last) {
    if (index.kind[t] === OPEN && ids.has(index.name[t]!)) {
      const close = index.partner[t]!;
      if (close >= 0 && close < last) {
        blocks.push({ element: { index, tag: t }, closed: true, endTag: close });
        t = close + 1;
        continue;
      }
      let u = t + 1;
      while (u < last && !(index.kind[u] === OPEN && ids.has(index.name[u]!))) u++;
      blocks.push({ element: { index, tag: t }, closed: false, endTag: u });
      t = u;
      continue;
    }
    t++;
  }
  return blocks;
}

export interface Block {
  element: XmlElement;
  closed: boolean;
  /** The closing tag, or for an unclosed block the tag where it stops. */
  endTag: number;
}

/** The element itself, or for one whose closing tag is missing, a closed copy running to the text's end. */
export function closedElement(el: XmlElement): XmlElement {
  const { index, tag } = el;
  if (tag < 0 || index.kind[tag] !== OPEN || index.partner[tag]! >= 0) return el;
  return closedCopy(index, tag, index.count, tagName(el));
}

/**
 * The block as an element with a closing tag. An unclosed block is scanned
 * again on its own, from its opening tag to where the next block begins, so
 * its lookups never reach into the blocks after it.
 */
export function closedBlock(block: Block): XmlElement {
  if (block.closed) return block.element;
  const { index, tag } = block.element;
  return closedCopy(index, tag, block.endTag, tagName(block.element));
}

const attributePatterns = new Map<string, RegExp>();

/** The raw (undecoded) value of an attribute of the element's opening tag. */
export function attribute(el: XmlElement, attrName: string): string | undefined {
  const { index, tag } = el;
  if (tag < 0) return undefined;
  let pattern = attributePatterns.get(attrName);
  if (!pattern) {
    pattern = new RegExp(`\\s${attrName.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`);
    attributePatterns.set(attrName, pattern);
  }
  const m = pattern.exec(index.text.slice(index.start[tag]!, index.end[tag]!));
  return m ? (m[1] ?? m[2]) : undefined;
}
