// A small ZIP writer for test archives: stored or deflated entries, sizes in
// the local header or in a data descriptor, with or without the central
// directory. Used by the Word fixture generator, the import tests and the
// import benchmark; the page itself only reads archives.
import { deflateSync } from "fflate";

export interface ZipEntry {
  name: string;
  data: Uint8Array | string;
  /** 0 stored, 8 deflated; any other number is written as given, with the data stored. */
  method?: number;
  /** Sizes and checksum after the data, in a data descriptor, instead of in the local header. */
  descriptor?: boolean;
  /** The data is already compressed by the method: written as it is. */
  packed?: boolean;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]!) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

class Writer {
  private chunks: Uint8Array[] = [];
  length = 0;
  bytes(b: Uint8Array): void {
    this.chunks.push(b);
    this.length += b.length;
  }
  u16(v: number): void {
    this.bytes(new Uint8Array([v & 0xff, (v >>> 8) & 0xff]));
  }
  u32(v: number): void {
    this.bytes(new Uint8Array([v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff]));
  }
  done(): Uint8Array {
    const out = new Uint8Array(this.length);
    let at = 0;
    for (const c of this.chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }
}

export function zipArchive(entries: readonly ZipEntry[], options: { centralDirectory?: boolean; level?: number } = {}): Uint8Array {
  const encoder = new TextEncoder();
  const w = new Writer();
  const central: { name: Uint8Array; method: number; flags: number; crc: number; csize: number; usize: number; offset: number }[] = [];
  for (const entry of entries) {
    const raw = typeof entry.data === "string" ? encoder.encode(entry.data) : entry.data;
    const method = entry.method ?? 8;
    const packed = method === 8 && !entry.packed ? deflateSync(raw, { level: (options.level ?? 6) as 6 }) : raw;
    const name = encoder.encode(entry.name);
    const flags = entry.descriptor ? 0x08 : 0;
    const crc = crc32(raw);
    const offset = w.length;
    w.u32(0x04034b50);
    w.u16(20);
    w.u16(flags);
    w.u16(method);
    w.u16(0);
    w.u16(0);
    w.u32(entry.descriptor ? 0 : crc);
    w.u32(entry.descriptor ? 0 : packed.length);
    w.u32(entry.descriptor ? 0 : raw.length);
    w.u16(name.length);
    w.u16(0);
    w.bytes(name);
    w.bytes(packed);
    if (entry.descriptor) {
      w.u32(0x08074b50);
      w.u32(crc);
      w.u32(packed.length);
      w.u32(raw.length);
    }
    central.push({ name, method, flags, crc, csize: packed.length, usize: raw.length, offset });
  }
  if (options.centralDirectory ?? true) {
    const start = w.length;
    for (const c of central) {
      w.u32(0x02014b50);
      w.u16(20);
      w.u16(20);
      w.u16(c.flags);
      w.u16(c.method);
      w.u16(0);
      w.u16(0);
      w.u32(c.crc);
      w.u32(c.csize);
      w.u32(c.usize);
      w.u16(c.name.length);
      w.u16(0);
      w.u16(0);
      w.u16(0);
      w.u16(0);
      w.u32(0);
      w.u32(c.offset);
      w.bytes(c.name);
    }
    const size = w.length - start;
    w.u32(0x06054b50);
    w.u16(0);
    w.u16(0);
    w.u16(central.length);
    w.u16(central.length);
    w.u32(size);
    w.u32(start);
    w.u16(0);
  }
  return w.done();
}

/** The WordprocessingML namespace declarations a document part opens with. */
export const W_NAMESPACES =
  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';

export function documentPart(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document ${W_NAMESPACES}><w:body>${body}</w:body></w:document>`;
}

/** A minimal archive that word processors open: content types, package relationships and the parts given. */
export function docxArchive(parts: Record<string, string>, options: { method?: number; descriptor?: boolean; centralDirectory?: boolean } = {}): Uint8Array {
  const overrides = Object.keys(parts)
    .map((name) => {
      const kind = name.replace(/^word\//, "").replace(/\.xml$/, "");
      const type = kind === "document" ? "document.main" : kind;
      return `<Override PartName="/${name}" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.${type}+xml"/>`;
    })
    .join("");
  const entries: ZipEntry[] = [
    {
      name: "[Content_Types].xml",
      data: `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>${overrides}</Types>`,
    },
    {
      name: "_rels/.rels",
      data: `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>`,
    },
    ...Object.entries(parts).map(([name, data]) => ({ name, data, method: options.method ?? 8, descriptor: options.descriptor ?? false })),
  ];
  return zipArchive(entries, { centralDirectory: options.centralDirectory ?? true });
}
