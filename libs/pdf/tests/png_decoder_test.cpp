/*
 * Builds small PNG files in memory, decodes them and compares samples, alpha and error texts with
 * known values. Faulty files are made by altering a sound 2 x 2 image or by assembling chunks by
 * hand, so each case departs from a valid file in a known way. A local row filter provides the
 * encoding side for the round trip, and the last test calls the unfilter step directly, without a
 * PNG around it.
 */
#include "vmr/pdf/png_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "image_fixtures.hpp"

namespace vmr::pdf {
namespace {

using test::Bytes;
using test::PngSpec;

// The encoder's side of the row filters, to check the decoder against.
Bytes filter_row(std::uint8_t type, const Bytes& row, const Bytes& above, std::size_t bpp) {
  // The filter type leads the row, so the result is one byte longer than the input.
  Bytes out{type};
  for (std::size_t i = 0; i < row.size(); ++i) {
    // The neighbours are the same channel one pixel to the left (a), the byte above (b) and the
    // one above left (c). Outside the image they count as 0, and an empty above marks the first
    // row.
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = above.empty() ? 0 : above[i];
    const int c = (!above.empty() && i >= bpp) ? above[i - bpp] : 0;
    int pred = 0;
    if (type == 1) pred = a;
    if (type == 2) pred = b;
    if (type == 3) pred = (a + b) / 2;
    if (type == 4) {
      // Paeth picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10,
      // b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c wins.
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    }
    // The difference wraps modulo 256: 10 less a prediction of 20 is stored as 246, and adding 20
    // back gives 10 again.
    out.push_back(static_cast<std::uint8_t>(row[i] - pred));
  }
  return out;
}

PngSpec rgb_2x2() {
  PngSpec s;
  s.width = 2;
  s.height = 2;
  // Two rows of six sample bytes, each led by its filter byte, make 14 bytes; the cases below that
  // shorten or alter rows count on this layout.
  s.rows = test::plain_rows({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, 6);
  return s;
}

TEST(PngDecoder, RefusesEachFaultWithItsText) {
  struct Case {
    const char* name;
    Bytes bytes;
    ImageDecodeErrorKind kind;
    std::string detail;
  };
  Bytes no_signature = test::make_png(rgb_2x2());
  no_signature[1] = 'Q';
  Bytes truncated = test::make_png(rgb_2x2());
  // The closing IEND chunk takes 12 bytes (length, type and CRC, no data), so removing 14 also
  // takes two bytes of the CRC before it.
  truncated.resize(truncated.size() - 14);  // IEND gone, IDAT's CRC cut
  Bytes short_ihdr = test::png_signature();
  test::chunk(short_ihdr, "IHDR", Bytes(12, 1));
  test::chunk(short_ihdr, "IEND", Bytes(20, 0));
  PngSpec interlaced = rgb_2x2();
  interlaced.interlace = 1;
  Bytes no_header = test::png_signature();
  test::chunk(no_header, "IDAT", test::zlib_compress(rgb_2x2().rows));
  test::chunk(no_header, "IEND", {});
  PngSpec zero_width = rgb_2x2();
  zero_width.width = 0;
  PngSpec sixteen = rgb_2x2();
  sixteen.bit_depth = 16;
  PngSpec four_bit = rgb_2x2();
  four_bit.bit_depth = 4;
  PngSpec type_five = rgb_2x2();
  type_five.color_type = 5;
  Bytes bad_zlib = test::png_signature();
  test::chunk(bad_zlib, "IHDR", test::ihdr(rgb_2x2()));
  // The first two bytes are a valid zlib header. The next byte, 0xFF, selects the reserved deflate
  // block type 3, so inflating fails on the data and not on the header.
  test::chunk(bad_zlib, "IDAT", Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
  test::chunk(bad_zlib, "IEND", {});
  PngSpec short_data = rgb_2x2();
  // Leaves 10 bytes where two rows of 1 + 6 need 14.
  short_data.rows.resize(13 - 3);
  PngSpec bad_filter = rgb_2x2();
  // Index 7 is the filter byte of the second row; filter types end at 4.
  bad_filter.rows[7] = 5;
  PngSpec huge;
  huge.width = 100000;
  huge.height = 100000;
  // 100 bytes are far too few for this size, yet the expected error is the pixel cap: the size has
  // to be refused before the data is measured.
  huge.rows = Bytes(100, 0);

  const std::vector<Case> cases = {
      {"32 bytes", Bytes(32, 0x89), ImageDecodeErrorKind::Png, "bad signature or truncated"},
      {"no signature", no_signature, ImageDecodeErrorKind::Png, "bad signature or truncated"},
      {"truncated chunk", truncated, ImageDecodeErrorKind::Png, "truncated chunk"},
      {"short IHDR", short_ihdr, ImageDecodeErrorKind::Png, "IHDR < 13 bytes"},
      {"interlaced", test::make_png(interlaced), ImageDecodeErrorKind::Png,
       "interlaced PNG not supported"},
      {"no IHDR", no_header, ImageDecodeErrorKind::Png, "missing or zero-sized IHDR"},
      {"zero width", test::make_png(zero_width), ImageDecodeErrorKind::Png,
       "missing or zero-sized IHDR"},
      {"16-bit", test::make_png(sixteen), ImageDecodeErrorKind::UnsupportedPng,
       "color type 2, bit depth 16"},
      {"4-bit", test::make_png(four_bit), ImageDecodeErrorKind::UnsupportedPng,
       "color type 2, bit depth 4"},
      {"colour type 5", test::make_png(type_five), ImageDecodeErrorKind::UnsupportedPng,
       "color type 5, bit depth 8"},
      {"short data", test::make_png(short_data), ImageDecodeErrorKind::Png,
       "decompressed IDAT too short: got 10, expected 14"},
      {"filter 5", test::make_png(bad_filter), ImageDecodeErrorKind::Png,
       "unknown PNG filter type 5"},
      {"over the pixel cap", test::make_png(huge), ImageDecodeErrorKind::Png,
       "image of 100000 x 100000 pixels exceeds 67108864 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_png_image(c.bytes);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, c.kind);
    EXPECT_EQ(decoded.error().detail, c.detail);
  }
  // Kept out of the table because the end of the message varies with what zlib reports. The fixed
  // prefix is 20 characters long, so a greater size shows that a reason follows it.
  const auto zlib = decode_png_image(bad_zlib);
  ASSERT_FALSE(zlib.has_value());
  EXPECT_TRUE(zlib.error().detail.starts_with("zlib inflate error: ")) << zlib.error().detail;
  EXPECT_GT(zlib.error().detail.size(), 20u);
}

TEST(PngDecoder, ReversesEveryRowFilter) {
  // 3 x 5 RGBA pixels, rows filtered None, Sub, Up, Average, Paeth.
  const std::size_t bpp = 4, row_bytes = 12;
  Bytes samples;
  // 3 x 5 pixels of 4 bytes make 60 samples. The cast wraps large values, so the filters meet both
  // rising and falling neighbours.
  for (int i = 0; i < 60; ++i) samples.push_back(static_cast<std::uint8_t>(i * 37 + (i % 7) * 11));
  PngSpec s;
  s.width = 3;
  s.height = 5;
  s.color_type = 6;
  Bytes above;
  // f is both the row number and the filter type, so each of the five types is used on one row.
  for (std::uint8_t f = 0; f < 5; ++f) {
    const Bytes row(samples.begin() + f * row_bytes, samples.begin() + (f + 1) * row_bytes);
    const Bytes filtered = filter_row(f, row, above, bpp);
    s.rows.insert(s.rows.end(), filtered.begin(), filtered.end());
    // Prediction works on unfiltered bytes, so the plain row is carried over, not the filtered
    // one.
    above = row;
  }
  const auto decoded = decode_png_image(test::make_png(s));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().display();
  ASSERT_TRUE(decoded->alpha.has_value());
  ASSERT_EQ(decoded->samples.size(), 45u);
  // The decoder splits RGBA: pixel px moves from offset px * 4 to px * 3 in the samples, and its
  // fourth byte goes to the alpha plane.
  for (std::size_t px = 0; px < 15; ++px) {
    for (std::size_t ch = 0; ch < 3; ++ch)
      EXPECT_EQ(decoded->samples[px * 3 + ch], samples[px * 4 + ch]) << px;
    EXPECT_EQ((*decoded->alpha)[px], samples[px * 4 + 3]) << px;
  }
  EXPECT_EQ(decoded->color_kind, ImageColorKind::Rgb);
}

TEST(PngDecoder, ExpandsEachColourType) {
  struct Case {
    const char* name;
    PngSpec spec;
    ImageColorKind kind;
    Bytes samples;
    std::optional<Bytes> alpha;
  };
  // The height keeps the default of PngSpec, and each rows list below is a single row: a zero
  // filter byte, then the pixels.
  const auto spec = [](std::uint8_t type, std::uint32_t w, Bytes rows, Bytes palette = {},
                       Bytes trns = {}) {
    PngSpec s;
    s.width = w;
    s.color_type = type;
    s.rows = std::move(rows);
    s.palette = std::move(palette);
    s.trns = std::move(trns);
    return s;
  };
  // With the palette {9, 8, 7, 6, 5, 4}, index 1 gives 6, 5, 4 and index 5 lies past its two
  // entries, giving 0, 0, 0. A tRNS of {40} covers entry 0 alone, so entry 1 becomes opaque at
  // 255.
  const std::vector<Case> cases = {
      {"gray, tRNS ignored",
       spec(0, 2, {0, 7, 9}, {}, {0, 7}),
       ImageColorKind::Gray,
       {7, 9},
       std::nullopt},
      {"RGB, tRNS ignored",
       spec(2, 1, {0, 1, 2, 3}, {}, {0, 1, 0, 2, 0, 3}),
       ImageColorKind::Rgb,
       {1, 2, 3},
       std::nullopt},
      {"palette, index past the palette is black",
       spec(3, 3, {0, 1, 0, 5}, {9, 8, 7, 6, 5, 4}),
       ImageColorKind::Rgb,
       {6, 5, 4, 9, 8, 7, 0, 0, 0},
       std::nullopt},
      {"palette with a one-byte tRNS",
       spec(3, 2, {0, 0, 1}, {9, 8, 7, 6, 5, 4}, {40}),
       ImageColorKind::Rgb,
       {9, 8, 7, 6, 5, 4},
       Bytes{40, 255}},
      {"gray and alpha",
       spec(4, 2, {0, 10, 20, 30, 40}),
       ImageColorKind::Gray,
       {10, 30},
       Bytes{20, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_png_image(test::make_png(c.spec));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().display();
    EXPECT_EQ(decoded->color_kind, c.kind);
    EXPECT_EQ(decoded->samples, c.samples);
    // Compares optionals, so a missing alpha plane differs from an empty one.
    EXPECT_EQ(decoded->alpha, c.alpha);
    EXPECT_EQ(decoded->width, c.spec.width);
    EXPECT_FALSE(decoded->jpeg_data.has_value());
  }
}

TEST(PngDecoder, ToleratesWhatItDoesNotCheck) {
  // No IEND, a broken CRC, junk after IEND, IDAT split in two, unknown chunks.
  PngSpec s = rgb_2x2();
  s.end = false;
  Bytes no_end = test::make_png(s);
  Bytes bad_crc = test::make_png(rgb_2x2());
  // Skips the signature (8), the chunk's length and type (8) and its data (13) to reach the first
  // CRC byte.
  bad_crc[8 + 8 + 13] ^= 0xFF;  // IHDR's CRC
  Bytes after_end = test::make_png(rgb_2x2());
  // Read as a chunk, these bytes would claim a length of 0x01020304, far beyond the file, so
  // decoding has to end at IEND.
  after_end.insert(after_end.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  Bytes split = test::png_signature();
  test::chunk(split, "IHDR", test::ihdr(rgb_2x2()));
  const Bytes z = test::zlib_compress(rgb_2x2().rows);
  test::chunk(split, "tEXt", Bytes{'a', 0, 'b'});
  // The cut falls inside the deflate data, so neither part inflates alone; the IDAT contents have
  // to be joined in file order.
  test::chunk(split, "IDAT", Bytes(z.begin(), z.begin() + 5));
  test::chunk(split, "IDAT", Bytes(z.begin() + 5, z.end()));
  test::chunk(split, "IEND", {});
  for (const Bytes& file : {no_end, bad_crc, after_end, split}) {
    const auto decoded = decode_png_image(file);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().display();
    EXPECT_EQ(decoded->samples, (Bytes{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
  }
}

TEST(PngDecoder, InflatesOnlyWhatTheHeaderNeeds) {
  // A 16 x 16 gray image whose data stream inflates to 64 MiB: only the first
  // 272 bytes are produced, the rest is never inflated.
  PngSpec s;
  s.width = 16;
  s.height = 16;
  s.color_type = 0;
  // Zeros serve as both filter bytes and samples. The header calls for 16 rows of 1 + 16 bytes,
  // and the surplus is not an error.
  s.rows = Bytes(64u << 20, 0);
  const Bytes bomb = test::make_png(s);
  // Confirms that the file itself is small, so the large size appears only on inflating.
  EXPECT_LT(bomb.size(), 100000u);
  const auto decoded = decode_png_image(bomb);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().display();
  EXPECT_EQ(decoded->samples, Bytes(256, 0));
}

TEST(PngDecoder, UnfilterNeedsHeightRowsOfRowBytesPlusOne) {
  // Row one is unfiltered, 5 and 1. Row two uses Sub with one byte per pixel: 2 stays and 3
  // becomes 2 + 3 = 5. A surplus byte, the 99 below, is ignored, while one byte too few is an
  // error.
  EXPECT_EQ(unfilter_png_rows({0, 5, 1, 1, 2, 3}, 2, 1, 2).value(), (Bytes{5, 1, 2, 5}));
  EXPECT_EQ(unfilter_png_rows({0, 5, 1, 1, 2, 3, 99}, 2, 1, 2).value(), (Bytes{5, 1, 2, 5}));
  EXPECT_EQ(unfilter_png_rows({0, 5, 1, 1, 2}, 2, 1, 2).error().detail,
            "decompressed IDAT too short: got 5, expected 6");
}

}  // namespace
}  // namespace vmr::pdf
