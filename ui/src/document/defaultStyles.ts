// The paragraph styles every document sent to the host starts with.

export const BLACK_INK = { DeviceCmyk: { c: 0, m: 0, y: 0, k: 1 } } as const;
export const DEFAULT_FONT_FAMILY = "Frank Ruhl Libre";

export interface ParagraphStyleJson {
  id: string;
  name: string;
  font_family: string;
  font_weight: number;
  font_size_pt: number;
  line_height_pt: number;
  space_before_pt: number;
  space_after_pt: number;
  first_line_indent_pt: number;
  indent_start_pt?: number;
  indent_end_pt?: number;
  alignment: string;
  ahalterm_stretch: string;
  color: unknown;
  keep_with_next: boolean;
  orphan_control: number;
  widow_control: number;
}

/** A style with the shared values and the given face, size, leading and space after. */
export function paragraphStyle(
  id: string,
  name: string,
  fontFamily: string,
  fontWeight: number,
  fontSizePt: number,
  lineHeightPt: number,
  spaceAfterPt: number,
): ParagraphStyleJson {
  return {
    id,
    name,
    font_family: fontFamily,
    font_weight: fontWeight,
    font_size_pt: fontSizePt,
    line_height_pt: lineHeightPt,
    space_before_pt: 0,
    space_after_pt: spaceAfterPt,
    first_line_indent_pt: 0,
    alignment: "Justified",
    ahalterm_stretch: "AutoVariable",
    color: { DeviceCmyk: { ...BLACK_INK.DeviceCmyk } },
    keep_with_next: false,
    orphan_control: 2,
    widow_control: 2,
  };
}

export function createDefaultParagraphStyles(): ParagraphStyleJson[] {
  return [
    paragraphStyle("style-gemara-main", "גמרא ראשי", DEFAULT_FONT_FAMILY, 700, 13.5, 20.9, 2),
    paragraphStyle("style-rashi-body", "רש״י", "Noto Rashi Hebrew", 400, 10.5, 15.5, 2),
    paragraphStyle("style-tosafot-body", "תוספות", "Noto Rashi Hebrew", 400, 10.5, 15.5, 2),
    paragraphStyle("style-footnotes", "הערות ומסורת", DEFAULT_FONT_FAMILY, 400, 9, 12.6, 1.5),
    paragraphStyle("normal", "גוף הטקסט רגיל", DEFAULT_FONT_FAMILY, 400, 11, 14.5, 2),
    paragraphStyle("default-body", "גוף הטקסט", DEFAULT_FONT_FAMILY, 400, 11, 14.5, 2),
  ];
}
