// A plugin sees each paragraph as its id, text and style only, and hands the
// whole list back. Merged by id into the editor's story, the formatting the
// plugin never saw survives: an untouched paragraph stays as it was, an
// edited one keeps its patch and the spans that still fit its text.
import { codePointLength } from "../document/codePoints.ts";
import { generateCrockfordUlid, isValidUlid } from "../document/ids.ts";
import type { StoryParagraph } from "../document/types.ts";
import { cloneParagraph, mergeParagraphs, splitParagraph } from "../editor/paragraphs.ts";
import { replaceRangeInParagraph } from "../editor/replace.ts";
import type { StorySelection } from "../editor/selectionTypes.ts";
import { normalizeSpans } from "../document/spans.ts";

/** A paragraph as plugins see it. */
export type PluginParagraph = {
  id: string;
  text: string;
  styleId: string;
};

export const toPluginParagraph = (p: StoryParagraph): PluginParagraph => ({ id: p.id, text: p.text, styleId: p.styleId ?? "" });

// A copy that shares nothing the editor keeps: spans, patch, picture and ornament.
function ownCopy(paragraph: StoryParagraph): StoryParagraph {
  const copy = cloneParagraph(paragraph);
  if (paragraph.patch) copy.patch = { ...paragraph.patch };
  if (paragraph.image) copy.image = { ...paragraph.image };
  if (paragraph.ornament) copy.ornament = { ...paragraph.ornament };
  return copy;
}

function withStyle(paragraph: StoryParagraph, styleId: string): StoryParagraph {
  if (styleId === "") delete paragraph.styleId;
  else paragraph.styleId = styleId;
  return paragraph;
}

/**
 * The story after a plugin's list, in the list's order; paragraphs it left
 * out are gone. `changed` is false when the result equals the story, so a
 * plugin that writes back what it read leaves no step to undo.
 */
export function mergePluginStory(
  story: readonly StoryParagraph[],
  posted: readonly PluginParagraph[],
  newId: () => string = () => generateCrockfordUlid(),
): { paragraphs: StoryParagraph[]; changed: boolean } {
  const byId = new Map(story.map((p) => [p.id, p]));
  const used = new Set<string>();
  let changed = posted.length !== story.length;
  const paragraphs = posted.map((incoming, index) => {
    const old = used.has(incoming.id) ? undefined : byId.get(incoming.id);
    if (old) {
      used.add(old.id);
      if (story[index] !== old) changed = true;
      const sameStyle = (old.styleId ?? "") === incoming.styleId;
      if (old.text === incoming.text && sameStyle) return ownCopy(old);
      changed = true;
      const result = withStyle(ownCopy(old), incoming.styleId);
      if (old.text === incoming.text) return result;
      result.text = incoming.text;
      const spans = normalizeSpans(old.spans, codePointLength(incoming.text));
      if (spans.length > 0) result.spans = spans;
      else delete result.spans;
      return result;
    }
    changed = true;
    // A new paragraph keeps an id of the story's kind that nothing else holds.
    let id = incoming.id;
    while (!isValidUlid(id) || used.has(id) || byId.has(id)) id = newId();
    used.add(id);
    return withStyle({ id, text: incoming.text }, incoming.styleId);
  });
  return { paragraphs, changed };
}

/**
 * The story with the selection replaced by plain text: within one paragraph
 * the text takes the place of the range; across paragraphs the first keeps
 * its head, the last gives its tail, and those between go.
 */
export function replaceSelectionInStory(story: readonly StoryParagraph[], selection: StorySelection, text: string): StoryParagraph[] | undefined {
  const anchor = story.findIndex((p) => p.id === selection.anchorParaId);
  const focus = story.findIndex((p) => p.id === selection.focusParaId);
  if (anchor < 0 || focus < 0) return undefined;
  const result = story.map(ownCopy);
  if (anchor === focus) {
    const from = Math.min(selection.anchorOffset, selection.focusOffset);
    const to = Math.max(selection.anchorOffset, selection.focusOffset);
    result[anchor] = replaceRangeInParagraph(result[anchor]!, from, to, text);
    return result;
  }
  const [first, firstOffset, last, lastOffset] =
    anchor < focus ? [anchor, selection.anchorOffset, focus, selection.focusOffset] : [focus, selection.focusOffset, anchor, selection.anchorOffset];
  const head = replaceRangeInParagraph(result[first]!, firstOffset, codePointLength(result[first]!.text), text);
  const tail = splitParagraph(result[last]!, lastOffset, result[last]!.id)[1];
  result.splice(first, last - first + 1, mergeParagraphs(head, tail));
  return result;
}
