// The host's typeset answer as the page reads it: the laid-out pages and the
// preflight report. Every record is read loosely; what is missing counts as
// empty, so a malformed answer gives fewer pages, never an error. An answer
// with a revision leaves as null each page the page holds already.

export interface EngineRect {
  x?: number;
  y?: number;
  width?: number;
  height?: number;
}

export interface EngineGlyph {
  height?: number;
  [extra: string]: unknown;
}

export interface EngineVisualRun {
  text?: string;
  font_family?: string;
  font_size_pt?: number;
  font_weight?: number;
  italic?: boolean;
  underline?: boolean;
  color_css?: string;
}

export interface EngineLine {
  line_index?: number;
  paragraph_id?: string;
  baseline_y?: number;
  height?: number;
  width?: number;
  is_rtl?: boolean;
  fonts?: string[];
  is_drop_cap?: boolean;
  x_offset?: number;
  glyphs?: EngineGlyph[];
  text?: string;
  visual_runs?: EngineVisualRun[];
}

export interface EngineFrame {
  frame_id?: string;
  flow_id?: string;
  rect?: EngineRect;
  lines?: EngineLine[];
}

export interface EngineImage {
  asset_path?: string;
  rect?: EngineRect;
  effective_dpi_x?: number;
  effective_dpi_y?: number;
}

export interface EngineOrnament {
  ornament_id?: string;
  rect?: EngineRect;
  color?: unknown;
}

export interface EnginePage {
  page_index?: number;
  page_number_gematria?: string;
  dimensions?: { width?: number; height?: number };
  is_blank?: boolean;
  frames?: EngineFrame[];
  column_rules?: number[][];
  images?: EngineImage[];
  ornaments?: EngineOrnament[];
}

export interface TypesetResponse {
  /** Null, in an answer with a revision, where the page holds the page already. */
  pages: (EnginePage | null)[];
  preflight: unknown;
  /** The host's number of this answer, to be named as `since`; absent when it carries none. */
  revision?: number;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * The pages and preflight of a successful answer. A `layoutJson` text is
 * parsed first (a parse error goes to the caller, which counts the request
 * as failed); a parsed array is the page list itself.
 */
export function readTypesetResponse(answer: unknown): TypesetResponse {
  let body = answer;
  if (isRecord(answer) && typeof answer.layoutJson === "string") body = JSON.parse(answer.layoutJson);
  if (Array.isArray(body)) return { pages: body as EnginePage[], preflight: null };
  if (!isRecord(body)) return { pages: [], preflight: null };
  const response: TypesetResponse = {
    pages: Array.isArray(body.pages) ? (body.pages as EnginePage[]) : [],
    preflight: body.preflight ?? null,
  };
  if (Number.isSafeInteger(body.revision) && (body.revision as number) >= 0) response.revision = body.revision as number;
  return response;
}

/**
 * The pages of an answer, each null page of an answer with a revision taken
 * from `held` (the pages of the answer it was written against) at the same
 * index; undefined when a null page has no held page there. An answer
 * without a revision is taken as it is.
 */
export function withHeldPages(response: TypesetResponse, held: readonly EnginePage[]): (EnginePage | null)[] | undefined {
  if (response.revision === undefined) return response.pages;
  const pages = response.pages.slice();
  for (let i = 0; i < pages.length; i++) {
    if (pages[i] !== null) continue;
    const page = held[i];
    if (!isRecord(page)) return undefined;
    pages[i] = page;
  }
  return pages;
}

/** A list member of a record, or the empty list. */
export function listOf<T>(value: T[] | undefined | unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

export const finiteOr = (value: unknown, fallback: number): number =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;
