#pragma once
// An image file read into memory for embedding: 8-bit samples with optional
// alpha (PNG, or a JPEG that must be converted), or a JPEG file kept whole.
// The errors stay inside the PDF writer, which leaves a bad image out.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vmr/base/error.hpp"

namespace vmr::pdf {

enum class ImageColorKind : std::uint8_t { Gray, Rgb, Cmyk };

struct DecodedImage {
  std::vector<std::uint8_t> samples;  // rows top to bottom, width x channels bytes each
  std::optional<std::vector<std::uint8_t>> alpha;      // one byte per pixel
  std::optional<std::vector<std::uint8_t>> jpeg_data;  // the whole file, for DCTDecode
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool adobe_inverted = false;  // JPEG only
  ImageColorKind color_kind = ImageColorKind::Gray;
  std::uint8_t png_color_type = 0;  // the IHDR colour type, PNG only
};

// Png and Jpeg carry their message as the detail; UnsupportedPng names the
// colour type and bit depth.
// OverBudget: the image would fit the single-image limit but not what is
// left of the export's pixel budget.
enum class ImageDecodeErrorKind : std::uint8_t {
  UnrecognizedFormat,
  Png,
  Jpeg,
  UnsupportedPng,
  OverBudget
};
std::string_view error_text(ImageDecodeErrorKind kind);

using ImageDecodeError = Error<ImageDecodeErrorKind>;

template <class T>
using ImageResult = Result<T, ImageDecodeErrorKind>;

// The largest image decoded: width x height above this is refused before any
// data is inflated, so a small file cannot claim gigabytes of pixels.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;  // 64 Mpx
// The pixels that one export decodes in all: eight images at the limit above.
inline constexpr std::uint64_t kExportImagePixels = std::uint64_t{1} << 29;

// The size test every decoder makes before it inflates or decodes anything:
// over kMaxImagePixels fails with `kind`, over `allowance` (what is left of
// an export's budget) with OverBudget.
ImageResult<void> check_decode_size(ImageDecodeErrorKind kind, std::uint32_t width,
                                    std::uint32_t height, std::uint64_t allowance);

}  // namespace vmr::pdf
