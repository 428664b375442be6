/*
 * Feeds hand-built JPEG byte strings to the header scanner and checks what it returns without
 * decoding pixels. The helpers nest: frame makes a frame payload, segment puts a marker and length
 * before a payload, and jpeg joins the segments between the start and end markers. One test
 * expects sizes, colour kind and the Adobe flag, the other an exact error text for each malformed
 * file.
 */
#include "vmr/pdf/jpeg_scan.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vmr::pdf {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The big-endian length counts its own two bytes but not the marker, so a 6-byte payload gives 00
// 08.
Bytes segment(std::uint8_t marker, const Bytes& payload) {
  Bytes out{0xFF, marker, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
            static_cast<std::uint8_t>(payload.size() + 2)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Height comes before width, as in a JPEG frame header, and both are big-endian: 300 becomes 01
// 2C. The per-component entries are left out, so the scanner must manage with these six bytes.
Bytes frame(std::uint16_t width, std::uint16_t height, std::uint8_t components) {
  return {8,
          static_cast<std::uint8_t>(height >> 8),
          static_cast<std::uint8_t>(height),
          static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(width),
          components};
}

const Bytes kAdobe{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 2};

Bytes jpeg(std::initializer_list<Bytes> parts) {
  Bytes out{0xFF, 0xD8};
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

TEST(JpegScan, ReadsTheFrameHeaderAndTheAdobeFlag) {
  struct Case {
    const char* name;
    Bytes file;
    ImageColorKind kind;
    std::uint32_t width, height;
    bool inverted;
  };
  // The Adobe flag counts for four components only, and only when its segment precedes the frame.
  // The DHT payload has a component count of 2, which would be refused if C4 were taken for a
  // frame. The bytes 12 34 after the restart marker would be a length past the end if they were
  // read as one.
  const std::vector<Case> cases = {
      {"gray", jpeg({segment(0xE0, {'J', 'F', 'I', 'F', 0}), segment(0xC0, frame(7, 3, 1))}),
       ImageColorKind::Gray, 7, 3, false},
      {"CMYK, Adobe before the frame",
       jpeg({segment(0xEE, kAdobe), segment(0xC2, frame(300, 200, 4))}), ImageColorKind::Cmyk, 300,
       200, true},
      {"CMYK, Adobe after the frame", jpeg({segment(0xC0, frame(5, 5, 4)), segment(0xEE, kAdobe)}),
       ImageColorKind::Cmyk, 5, 5, false},
      {"RGB drops the Adobe flag", jpeg({segment(0xEE, kAdobe), segment(0xC1, frame(2, 2, 3))}),
       ImageColorKind::Rgb, 2, 2, false},
      {"DHT is no frame, arithmetic C9 is",
       jpeg({segment(0xC4, frame(9, 9, 2)), segment(0xC9, frame(4, 6, 1))}), ImageColorKind::Gray,
       4, 6, false},
      {"fill bytes and restart markers",
       jpeg({Bytes{0xFF, 0xFF, 0xD0, 0x12, 0x34}, segment(0xC0, frame(1, 1, 3))}),
       ImageColorKind::Rgb, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto scanned = scan_jpeg_header(c.file);
    ASSERT_TRUE(scanned.has_value()) << scanned.error().display();
    EXPECT_EQ(scanned->color_kind, c.kind);
    EXPECT_EQ(scanned->width, c.width);
    EXPECT_EQ(scanned->height, c.height);
    EXPECT_EQ(scanned->adobe_inverted, c.inverted);
    EXPECT_EQ(scanned->jpeg_data, c.file);
    EXPECT_TRUE(scanned->samples.empty());
  }
}

TEST(JpegScan, RefusesEachFaultWithItsText) {
  Bytes past_end = jpeg({segment(0xE0, Bytes(10, 0))});
  // Byte 5 is the low byte of the first segment's length, 12 before this; 200 reaches far beyond
  // the 18 bytes of the file.
  past_end[5] = 200;
  Bytes length_one{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0, 0};
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{0xFF, 0xD9, 0, 0, 0, 0}, "missing SOI marker"},
      {{0xFF, 0xD8, 0xFF}, "missing SOI marker"},
      {{0xFF, 0xD8, 0xFF, 0xC0, 0}, "missing SOF frame header"},
      {jpeg({segment(0xE0, Bytes(4, 0))}), "missing SOF frame header"},
      {jpeg({segment(0xC0, frame(0, 5, 3))}), "missing SOF frame header"},
      {jpeg({segment(0xC0, Bytes{8, 0, 1, 0})}), "missing SOF frame header"},
      {past_end, "invalid marker length"},
      {length_one, "invalid marker length"},
      {jpeg({segment(0xC0, frame(3, 3, 2))}), "unsupported component count 2"},
      {{0xFF, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00}, "missing SOF frame header"},
  };
  for (const auto& [file, text] : cases) {
    SCOPED_TRACE(text);
    const auto scanned = scan_jpeg_header(file);
    ASSERT_FALSE(scanned.has_value());
    EXPECT_EQ(scanned.error().kind, ImageDecodeErrorKind::Jpeg);
    EXPECT_EQ(scanned.error().detail, text);
  }
}

}  // namespace
}  // namespace vmr::pdf
