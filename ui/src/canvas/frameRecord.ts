// The record of a selected frame that the inspector shows and edits. Its
// geometry is in millimetres, the unit the inspector shows; the canvas keeps
// frame rectangles in points.

export const MM_PER_PT = 25.4 / 72;

export interface FrameRecord {
  id: string;
  xMm: number;
  yMm: number;
  widthMm: number;
  heightMm: number;
  rotationDeg: number;
  flowId: string;
  columns: number;
  columnGapMm: number;
  insetTopMm: number;
  insetBottomMm: number;
  insetRightMm: number;
  insetLeftMm: number;
  verticalAlign: string;
  isLocked: boolean;
  text: string;
}

/** Points to millimetres with one decimal. */
export const ptToMm = (points: number): number => Math.round(points * MM_PER_PT * 10) / 10;
/** Millimetres to points with two decimals. */
export const mmToPt = (mm: number): number => Math.round((mm / MM_PER_PT) * 100) / 100;

export interface FrameRecordInput {
  id: string;
  flowId: string;
  x: number;
  y: number;
  w: number;
  h: number;
  verticalAlign?: string;
  isLocked?: boolean;
}

export function frameRecord(input: FrameRecordInput): FrameRecord {
  return {
    id: input.id,
    xMm: ptToMm(input.x),
    yMm: ptToMm(input.y),
    widthMm: ptToMm(input.w),
    heightMm: ptToMm(input.h),
    rotationDeg: 0,
    flowId: input.flowId,
    columns: 1,
    columnGapMm: 0,
    insetTopMm: 3,
    insetBottomMm: 3,
    insetRightMm: 4,
    insetLeftMm: 4,
    verticalAlign: input.verticalAlign ?? "top",
    isLocked: input.isLocked ?? false,
    text: "",
  };
}

export interface GeometryChange {
  x?: number;
  y?: number;
  w?: number;
  h?: number;
}

/** The rectangle members, in points, that a partial record's millimetres set. */
export function geometryFromRecord(record: Partial<FrameRecord>): GeometryChange {
  const change: GeometryChange = {};
  const take = (mm: unknown, key: keyof GeometryChange) => {
    if (typeof mm === "number" && Number.isFinite(mm)) change[key] = mmToPt(mm);
  };
  take(record.xMm, "x");
  take(record.yMm, "y");
  take(record.widthMm, "w");
  take(record.heightMm, "h");
  return change;
}
