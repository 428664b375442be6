// Makes a font the user installed usable by the page. Faces go through the
// FontFace interface into document.fonts, never into style text: a family
// name comes from the font file's own name table and must not be able to end
// a string and write rules of its own. A face is loaded from its bytes or from
// the host's font scheme only.

export const FONT_ASSET_PREFIX = "vmr-asset://localhost/fonts/";

// The host percent-encodes the file name, so an accepted address holds no
// quote, parenthesis, blank or path step.
const ASSET_NAME = /^(?:[A-Za-z0-9._~-]|%[0-9A-Fa-f]{2})+$/;

export function isFontAssetUrl(url: unknown): url is string {
  if (typeof url !== "string" || !url.startsWith(FONT_ASSET_PREFIX)) return false;
  const name = url.slice(FONT_ASSET_PREFIX.length);
  return ASSET_NAME.test(name) && name !== "." && name !== "..";
}

// A CSS string that reads back as exactly `text`: quotes and backslashes
// escaped, control characters (line breaks among them) as hex escapes.
export function cssString(text: string): string {
  let out = '"';
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    if (code === 0) out += "\uFFFD";
    else if (code < 0x20 || code === 0x7f) out += `\\${code.toString(16)} `;
    else if (ch === '"' || ch === "\\") out += `\\${ch}`;
    else out += ch;
  }
  return out + '"';
}

// The FontFace constructor reads its family as a CSS font-family value in
// some engines (WebKit) and as the bare name in others (Chromium). A CSS
// string holding an escape tells them apart: a parser turns "\61" into "a",
// a literal reader keeps the digits (its getter may quote them again).
// Either way no text reaches a style sheet.
let literalFamilies: boolean | null = null;

function familyArgument(family: string): string {
  if (literalFamilies === null) {
    const probe = '"\\61"';
    try {
      literalFamilies = new FontFace(probe, "url(data:,)").family.includes("61");
    } catch {
      literalFamilies = false;
    }
  }
  return literalFamilies ? family : cssString(family);
}

export type PageFontSource = { bytes: ArrayBuffer | Uint8Array } | { url: string };

export type PageFontOutcome = "loaded" | "known" | "rejected";

interface FontFaceSetLike {
  add(face: FontFace): unknown;
}

export class PageFontLoader {
  private readonly families = new Map<string, Promise<PageFontOutcome>>();
  private readonly rejections = new Map<string, string>();

  // Why a family's face was not loaded, when it was not.
  rejection(family: string): string | undefined {
    return this.rejections.get(family);
  }

  // Loads each family once; a later call for the same family answers "known".
  load(family: string, source: PageFontSource): Promise<PageFontOutcome> {
    if (family === "") return Promise.resolve("rejected");
    const earlier = this.families.get(family);
    if (earlier) return earlier.then((outcome) => (outcome === "rejected" ? outcome : "known"));
    const done = this.start(family, source);
    this.families.set(family, done);
    return done;
  }

  private async start(family: string, source: PageFontSource): Promise<PageFontOutcome> {
    let faceSource: string | ArrayBuffer | Uint8Array;
    if ("url" in source) {
      if (!isFontAssetUrl(source.url)) return this.reject(family, `not a font address of this host: ${String(source.url)}`);
      faceSource = `url(${cssString(source.url)})`;
    } else {
      faceSource = source.bytes;
    }
    try {
      const fonts = (document as unknown as { fonts?: FontFaceSetLike }).fonts;
      if (typeof FontFace !== "function" || !fonts) return this.reject(family, "this page cannot load fonts");
      const face = new FontFace(familyArgument(family), faceSource as ArrayBuffer, { display: "swap" });
      fonts.add(face);
      await face.load();
      return "loaded";
    } catch (error) {
      return this.reject(family, error instanceof Error ? error.message : String(error));
    }
  }

  private reject(family: string, reason: string): PageFontOutcome {
    this.rejections.set(family, reason);
    console.warn(`[VMR] Font "${family}" not loaded:`, reason);
    return "rejected";
  }
}

let pageLoader: PageFontLoader | null = null;

export function getPageFonts(): PageFontLoader {
  if (!pageLoader) pageLoader = new PageFontLoader();
  return pageLoader;
}
