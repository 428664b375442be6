// The `payload` object sent by `renderPdf` and `renderHtml`: a path text
// becomes the input path; an object is copied and keeps its own output path.
export function normalizeRenderPayload(first: unknown, outputPath?: string): Record<string, unknown> {
  if (typeof first === "string") {
    const out: Record<string, unknown> = { inputPath: first };
    if (outputPath !== undefined) out["outputPath"] = outputPath;
    return out;
  }
  const copy: Record<string, unknown> =
    typeof first === "object" && first !== null ? { ...(first as Record<string, unknown>) } : {};
  if (copy["outputPath"] === undefined && outputPath !== undefined) copy["outputPath"] = outputPath;
  return copy;
}
