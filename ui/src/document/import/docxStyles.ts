// The styles part: every style with an id becomes a definition with its
// paragraph patch and character format, resolved along `basedOn` once.
import type { ParagraphPatch, StorySpanFormat } from "../types.ts";
import { attribute, descendants, rootOf, scanXml } from "./xmlScan.ts";
import { decodeXmlEntities } from "./xmlEntities.ts";
import { firstChild, fontFamilyOf, paragraphProperties, runToggles } from "./docxProperties.ts";

export type DocxStyleType = "paragraph" | "character" | "table" | "numbering";

export interface DocxStyleDefinition {
  id: string;
  name: string;
  type: DocxStyleType;
  isDefault: boolean;
  basedOn?: string;
  nextStyleId?: string;
  paragraphPatch: ParagraphPatch;
  characterFormat: StorySpanFormat;
}

export type DocxStyleMap = Map<string, DocxStyleDefinition>;

const TYPES: readonly string[] = ["paragraph", "character", "table", "numbering"];

function valOf(style: Parameters<typeof firstChild>[0], name: string): string | undefined {
  const el = firstChild(style, name);
  const value = el ? attribute(el, "w:val") : undefined;
  return value === undefined ? undefined : decodeXmlEntities(value);
}

export function parseDocxStylesXml(xml: string | undefined): DocxStyleMap {
  const own: DocxStyleMap = new Map();
  if (!xml) return own;
  const index = scanXml(xml);
  for (const style of descendants(rootOf(index), "w:style")) {
    const rawId = attribute(style, "w:styleId");
    if (rawId === undefined) continue;
    const id = decodeXmlEntities(rawId);
    const rawType = attribute(style, "w:type");
    const rawDefault = attribute(style, "w:default");
    const definition: DocxStyleDefinition = {
      id,
      name: valOf(style, "w:name") ?? id,
      type: (rawType !== undefined && TYPES.includes(rawType) ? rawType : "paragraph") as DocxStyleType,
      isDefault: rawDefault === "1" || rawDefault === "true",
      paragraphPatch: {},
      characterFormat: {},
    };
    const basedOn = valOf(style, "w:basedOn");
    if (basedOn !== undefined) definition.basedOn = basedOn;
    const next = valOf(style, "w:next");
    if (next !== undefined) definition.nextStyleId = next;
    const pPr = firstChild(style, "w:pPr");
    if (pPr) paragraphProperties(pPr, definition.paragraphPatch);
    const rPr = firstChild(style, "w:rPr");
    if (rPr) {
      const family = fontFamilyOf(rPr);
      if (family !== undefined) {
        definition.characterFormat.fontFamily = family;
        definition.paragraphPatch.fontFamily = family;
      }
      runToggles(rPr, definition.characterFormat, definition.paragraphPatch);
    }
    own.set(id, definition);
  }
  return resolveStyles(own);
}

// Walks each chain up to a resolved or unknown parent, then resolves it top
// down, so a long chain of `basedOn` costs no deep recursion. A style already
// on the chain closes a cycle and is laid under it as it stands.
function resolveStyles(own: DocxStyleMap): DocxStyleMap {
  const resolved: DocxStyleMap = new Map();
  for (const id of own.keys()) {
    if (resolved.has(id)) continue;
    const path: string[] = [];
    const onPath = new Set<string>();
    let current: string | undefined = id;
    while (current !== undefined && own.has(current) && !resolved.has(current) && !onPath.has(current)) {
      path.push(current);
      onPath.add(current);
      current = own.get(current)!.basedOn;
    }
    let base: DocxStyleDefinition | undefined =
      current === undefined ? undefined : (resolved.get(current) ?? (onPath.has(current) ? own.get(current) : undefined));
    for (let k = path.length - 1; k >= 0; k--) {
      const style = own.get(path[k]!)!;
      const result: DocxStyleDefinition = base
        ? {
            ...style,
            paragraphPatch: { ...base.paragraphPatch, ...style.paragraphPatch },
            characterFormat: { ...base.characterFormat, ...style.characterFormat },
          }
        : style;
      resolved.set(style.id, result);
      base = result;
    }
  }
  // In the part's own order.
  return new Map([...own.keys()].map((id) => [id, resolved.get(id)!]));
}

export function stylesToRecord(styles: DocxStyleMap): Record<string, DocxStyleDefinition> {
  const record: Record<string, DocxStyleDefinition> = {};
  for (const [id, style] of styles) record[id] = style;
  return record;
}

