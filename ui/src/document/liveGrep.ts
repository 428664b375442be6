// GREP rules applied in the page, for the estimated pages; the engine applies
// them itself when it lays the document out.
import { utf16ToCodePointMap } from "./codePoints.ts";
import { formatJsonToFormat } from "./formats.ts";
import type { GrepRuleJson, StorySpan } from "./types.ts";

function compile(pattern: string): RegExp | undefined {
  try {
    return new RegExp(pattern, "gu");
  } catch {
    return undefined;
  }
}

export function evaluateLiveGrepSpansInUi(
  text: string,
  spans: readonly StorySpan[] | undefined | null,
  rules: readonly GrepRuleJson[] | undefined | null,
  flowId?: string,
): StorySpan[] {
  const result: StorySpan[] = Array.isArray(spans) ? spans.slice() : [];
  if (typeof text !== "string" || text === "" || !Array.isArray(rules) || rules.length === 0) return result;
  let offsets: Uint32Array | undefined;
  for (const rule of rules) {
    // As on the host, a rule without `enabled` is on.
    if (!rule || rule.enabled === false) continue;
    if (typeof rule.pattern !== "string" || rule.pattern.trim() === "") continue;
    if (rule.scope_flow_id && flowId && rule.scope_flow_id !== flowId) continue;
    const regex = compile(rule.pattern);
    if (!regex) continue;
    const format = formatJsonToFormat(rule.format);
    offsets ??= utf16ToCodePointMap(text);
    try {
      let match: RegExpExecArray | null;
      while ((match = regex.exec(text)) !== null) {
        if (match[0].length === 0) {
          // Step over one whole character, never into a surrogate pair.
          regex.lastIndex = match.index + ((text.codePointAt(match.index) ?? 0) > 0xffff ? 2 : 1);
          continue;
        }
        result.push({ start: offsets[match.index]!, end: offsets[match.index + match[0].length]!, format: { ...format } });
      }
    } catch {
      // A rule that fails while matching keeps what it found so far.
    }
  }
  // Array sort is stable: equal starts keep the given spans first, then rule order.
  return result.sort((a, b) => a.start - b.start);
}
