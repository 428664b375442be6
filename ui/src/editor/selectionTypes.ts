// The editor's selection or caret, offsets in code points within their paragraph.
export interface StorySelection {
  paraId: string;
  start: number;
  end: number;
  isCollapsed: boolean;
  anchorParaId: string;
  anchorOffset: number;
  focusParaId: string;
  focusOffset: number;
}
