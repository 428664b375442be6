// A page as the canvas and the miniatures draw it, whether laid out by the
// host or estimated in the page.

/** One page for the canvas and the miniatures. */
export interface PageDescriptor {
  pageIndex: number;
  gematriaNumber: string;
  widthPt: number;
  heightPt: number;
  htmlContent: string;
  /** Set only on estimated pages. */
  isSimulatedFallback?: boolean;
}
