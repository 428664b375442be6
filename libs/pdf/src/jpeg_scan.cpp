/*
 * Reads a JPEG's size and component count from its marker segments without decoding any samples.
 * The walk starts after the SOI marker, steps on by each segment's length, and ends at the first
 * usable frame header or with an error. The result carries a copy of the whole file, while
 * decode_jpeg_rgb takes just the size from it.
 */
#include "vmr/pdf/jpeg_scan.hpp"

#include <fmt/format.h>

#include <cstring>

namespace vmr::pdf {
namespace {

std::unexpected<ImageDecodeError> jpeg_error(std::string message) {
  return fail(ImageDecodeErrorKind::Jpeg, std::move(message));
}

auto no_frame() {
  return jpeg_error("missing SOF frame header");
}

// C4, C8 and CC lie in this range but start no frame: Huffman tables, a reserved code and
// arithmetic coding conditioning.
bool is_frame_marker(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

ImageResult<DecodedImage> scan_jpeg_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
    return jpeg_error("missing SOI marker");
  if (bytes.size() < 6) return no_frame();
  bool adobe = false;
  std::size_t at = 2;
  const std::size_t n = bytes.size();
  while (at < n) {
    while (at < n && bytes[at] != 0xFF) ++at;
    while (at < n && bytes[at] == 0xFF) ++at;
    if (at >= n) return no_frame();
    const std::uint8_t m = bytes[at++];
    // These markers stand alone, with no length field to step over.
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
      if (n - at < 4) return no_frame();
      continue;
    }
    if (m == 0xD9) return no_frame();
    if (n - at < 2) return no_frame();
    // The length is big-endian and counts its own two bytes: 00 11 is 17, which leaves a payload
    // of 15.
    const std::size_t length = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
    if (length < 2 || length > n - at) return jpeg_error("invalid marker length");
    const auto payload = bytes.subspan(at + 2, length - 2);
    if (m == 0xEE && payload.size() >= 12 && std::memcmp(payload.data(), "Adobe", 5) == 0)
      adobe = true;
    if (is_frame_marker(m) && payload.size() >= 6) {
      DecodedImage out;
      // Byte 0 is the sample precision, so the height starts at byte 1: 01 2C gives 300.
      out.height = (std::uint32_t{payload[1]} << 8) | payload[2];
      out.width = (std::uint32_t{payload[3]} << 8) | payload[4];
      if (out.width == 0 || out.height == 0) return no_frame();
      switch (payload[5]) {
        case 1:
          out.color_kind = ImageColorKind::Gray;
          break;
        case 3:
          out.color_kind = ImageColorKind::Rgb;
          break;
        case 4:
          out.color_kind = ImageColorKind::Cmyk;
          out.adobe_inverted = adobe;
          break;
        default:
          return jpeg_error(fmt::format("unsupported component count {}", payload[5]));
      }
      out.jpeg_data.emplace(bytes.begin(), bytes.end());
      return out;
    }
    at += length;
  }
  return no_frame();
}

}  // namespace vmr::pdf
