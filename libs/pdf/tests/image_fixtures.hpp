/*
 * Assembles a PNG from a PngSpec whose fields are written as given, without checking them against
 * each other, so a test can describe a malformed file as well as a valid one. make_png strings the
 * signature and the chunks together, and chunk adds each length and checksum. JPEGs are encoded by
 * libjpeg instead, and inflate_all undoes zlib_compress for checking compressed output.
 */
#pragma once
// Small PNG and JPEG files made in memory for the image tests.
#include <jpeglib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vmr::pdf::test {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& out, std::uint32_t v) {
  // The shift counter must be signed: the loop ends when it reaches -8.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

inline void chunk(Bytes& out, const char* type, const Bytes& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // The length counts the data alone, while the CRC covers the type and the data, so it starts
  // here, after the length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

inline Bytes zlib_compress(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  // size goes in as the room available and comes back as the bytes written, which the resize then
  // keeps.
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
  out.resize(size);
  return out;
}

struct PngSpec {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bit_depth = 8;
  std::uint8_t color_type = 2;
  std::uint8_t interlace = 0;
  Bytes rows;  // filter byte + samples per row, uncompressed
  Bytes palette;
  Bytes trns;
  // When false, the IEND chunk is left out and the file stops after its image data.
  bool end = true;
};

inline Bytes ihdr(const PngSpec& s) {
  Bytes h;
  put32(h, s.width);
  put32(h, s.height);
  h.insert(h.end(), {s.bit_depth, s.color_type, 0, 0, s.interlace});
  return h;
}

inline Bytes png_signature() {
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

inline Bytes make_png(const PngSpec& s) {
  Bytes out = png_signature();
  chunk(out, "IHDR", ihdr(s));
  // PNG wants the palette before tRNS, and both before IDAT.
  if (!s.palette.empty()) chunk(out, "PLTE", s.palette);
  if (!s.trns.empty()) chunk(out, "tRNS", s.trns);
  chunk(out, "IDAT", zlib_compress(s.rows));
  if (s.end) chunk(out, "IEND", {});
  return out;
}

// Unfiltered rows (filter byte 0) from plain samples.
inline Bytes plain_rows(const Bytes& samples, std::size_t row_bytes) {
  Bytes rows;
  // samples must hold whole rows and row_bytes must not be zero. Six samples with row_bytes 3
  // become eight bytes.
  for (std::size_t at = 0; at < samples.size(); at += row_bytes) {
    rows.push_back(0);
    rows.insert(rows.end(), samples.begin() + at, samples.begin() + at + row_bytes);
  }
  return rows;
}

// A baseline JPEG of one flat colour, 1 or 3 components.
inline Bytes make_jpeg(int width, int height, int components, std::uint8_t value = 128) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Starting from null and zero makes libjpeg allocate the buffer itself; it is released with free
  // below.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that has to be set first.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width * components), value);
  // jpeg_write_scanlines advances next_scanline, and the same row serves for the whole height.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

inline Bytes inflate_all(const Bytes& z) {
  Bytes out(1 << 20);
  uLongf size = static_cast<uLongf>(out.size());
  // Output above 1 MiB fails like damaged input does, and both come back empty.
  if (uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

}  // namespace vmr::pdf::test
