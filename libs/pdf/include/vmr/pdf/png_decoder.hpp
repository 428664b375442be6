#pragma once
// Our own bounded PNG reader: 8-bit gray, RGB, palette, gray + alpha and
// RGBA, not interlaced. The chunk CRCs are not checked and chunk order is not
// enforced; the image data are inflated to exactly the size the header needs.
#include <cstdint>
#include <span>
#include <vector>

#include "vmr/pdf/decoded_image.hpp"

namespace vmr::pdf {

// `pixel_allowance` below kMaxImagePixels: what is left of an export's budget.
ImageResult<DecodedImage> decode_png_image(std::span<const std::uint8_t> bytes,
                                           std::uint64_t pixel_allowance = kMaxImagePixels);

// Reverses the row filters in place: `inflated` holds height rows of a filter
// byte and row_bytes bytes (surplus ignored); the result is height x row_bytes.
ImageResult<std::vector<std::uint8_t>> unfilter_png_rows(std::vector<std::uint8_t> inflated,
                                                         std::uint32_t height,
                                                         std::uint32_t bytes_per_pixel,
                                                         std::uint64_t row_bytes);

}  // namespace vmr::pdf
