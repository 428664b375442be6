// The interface's own faces, loaded once the page is idle. WebKit reads and
// decodes a face on the main thread at its first use; left to that moment,
// the work falls on the first dialog that shows a weight the page had not
// drawn yet, and holds its first frame for hundreds of milliseconds.
const INTERFACE_FACES = [
  '400 13px "IBM Plex Sans Hebrew"',
  '500 13px "IBM Plex Sans Hebrew"',
  '600 13px "IBM Plex Sans Hebrew"',
  '400 13px "Frank Ruhl Libre"',
  '700 13px "Frank Ruhl Libre"',
];
// A Hebrew and a Latin letter, so both of a family's subsets load.
const SAMPLE = "אa";

export function warmInterfaceFaces(fonts: Pick<FontFaceSet, "load"> | undefined = globalThis.document?.fonts): Promise<void> {
  if (!fonts || typeof fonts.load !== "function") return Promise.resolve();
  return Promise.all(INTERFACE_FACES.map((face) => fonts.load(face, SAMPLE).catch(() => []))).then(() => undefined);
}
