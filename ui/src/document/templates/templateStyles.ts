// The paragraph styles a new document of a template starts with, beyond the
// defaults every document gets. A page added to a commentary flow takes
// "style-rashi-comm"; without an entry of its own the host would set it in
// its fallback face.
import { createDefaultParagraphStyles, type ParagraphStyleJson } from "../defaultStyles.ts";

export const COMMENTARY_STYLE_ID = "style-rashi-comm";

// Templates whose samples carry no commentary flows.
const WITHOUT_COMMENTARY = new Set(["prose", "notes", "bulletin", "blank"]);

function commentaryStyle(): ParagraphStyleJson {
  const body = createDefaultParagraphStyles().find((style) => style.id === "style-rashi-body")!;
  return { ...body, id: COMMENTARY_STYLE_ID, name: "פירוש" };
}

export function getTemplateStyles(template: string): Record<string, ParagraphStyleJson> {
  return WITHOUT_COMMENTARY.has(template) ? {} : { [COMMENTARY_STYLE_ID]: commentaryStyle() };
}
