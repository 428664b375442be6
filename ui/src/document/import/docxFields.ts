// Field instructions: hyperlinks with their anchors, cross-references, and
// the page, page-count and date fields.
import { decodeXmlEntities } from "./xmlEntities.ts";

export type FieldType = "HYPERLINK" | "REF" | "PAGEREF" | "PAGE" | "NUMPAGES" | "DATE" | "OTHER";

export interface FieldInfo {
  type: FieldType;
  targetUrl?: string;
  isExternal: boolean;
  targetAnchor?: string;
  rawInstruction: string;
}

const ADDRESS = /^(?:https?:\/\/|mailto:|ftp:\/\/|www\.)/i;
const UNQUOTED_ADDRESS = /(?:https?:\/\/|mailto:|ftp:\/\/|www\.)[^\s"]+/i;
const ANCHOR_TOKEN = /^[A-Za-z0-9_#\-\u05D0-\u05EA]+$/;

function hyperlink(args: string, raw: string): FieldInfo {
  let anchor: string | undefined;
  const rest = args.replace(/\\l(?:\s*"([^"]*)")?/, (_, value: string | undefined) => {
    anchor = value ?? "";
    return " ";
  });
  if (anchor === "") anchor = undefined;
  let address: string | undefined;
  for (const m of rest.matchAll(/"([^"]*)"/g)) {
    const value = m[1]!.trim();
    if (value !== "" && (ADDRESS.test(value) || !/\s/.test(value))) {
      address = value;
      break;
    }
  }
  if (address === undefined) address = UNQUOTED_ADDRESS.exec(rest)?.[0];
  const target = address !== undefined ? (anchor !== undefined ? `${address}#${anchor}` : address) : anchor !== undefined ? `#${anchor}` : "#";
  const info: FieldInfo = { type: "HYPERLINK", targetUrl: target, isExternal: address !== undefined && !address.startsWith("#"), rawInstruction: raw };
  if (anchor !== undefined) info.targetAnchor = anchor;
  return info;
}

export function parseDocxFieldInstruction(instruction: string): FieldInfo {
  const raw = decodeXmlEntities(instruction).trim();
  const space = raw.search(/\s/);
  const word = (space < 0 ? raw : raw.slice(0, space)).toUpperCase();
  const args = space < 0 ? "" : raw.slice(space + 1);
  switch (word) {
    case "HYPERLINK":
      return hyperlink(args, raw);
    case "REF":
    case "PAGEREF": {
      const info: FieldInfo = { type: word, isExternal: false, rawInstruction: raw };
      for (const token of args.split(/\s+/)) {
        const bare = token.replace(/^["']|["']$/g, "");
        if (bare !== "" && ANCHOR_TOKEN.test(bare)) {
          info.targetAnchor = bare;
          info.targetUrl = `#${bare}`;
          break;
        }
      }
      return info;
    }
    case "PAGE":
    case "NUMPAGES":
    case "DATE":
      return { type: word, isExternal: false, rawInstruction: raw };
    default:
      return { type: "OTHER", isExternal: false, rawInstruction: raw };
  }
}
