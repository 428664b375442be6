// An imported file's result → a new page document, under a fresh id.
import { emptyFlows, MAIN_FLOW, NOTES_FLOW } from "./flowIds.ts";
import { generateCrockfordUlid } from "./ids.ts";
import type { DocumentSettings, DocumentState, ImportResult, StoryParagraph } from "./types.ts";

export interface ImportOptions {
  targetFlow?: string;
  settings?: DocumentSettings;
}

export const IMPORTED_TITLE = "מסמך מיובא";

export function importResultToDocumentState(result: ImportResult, templateType: string = "prose", options: ImportOptions = {}): DocumentState {
  const flows: Record<string, StoryParagraph[]> = emptyFlows();
  const paragraphs = Array.isArray(result?.paragraphs) ? result.paragraphs : [];
  const footnotes = Array.isArray(result?.footnotes) ? result.footnotes : [];
  flows[options.targetFlow ?? MAIN_FLOW] = paragraphs.slice();
  if (footnotes.length > 0) flows[NOTES_FLOW] = footnotes.slice();
  const state: DocumentState = {
    title: typeof result?.title === "string" && result.title !== "" ? result.title : IMPORTED_TITLE,
    templateType: templateType === "prose" && footnotes.length > 0 ? "notes" : templateType,
    flows,
    documentId: generateCrockfordUlid(),
  };
  if (options.settings) state.settings = options.settings;
  if (Array.isArray(result?.multiFlowAnchors) && result.multiFlowAnchors.length > 0) state.multiFlowAnchors = result.multiFlowAnchors.slice();
  return state;
}
