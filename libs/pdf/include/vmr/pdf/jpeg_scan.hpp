#pragma once
// JPEG files are embedded unchanged; their markers are scanned for the frame
// header (size, components) and an Adobe APP14 segment before it. For
// PDF/X-1a, which allows no RGB, a three-component JPEG is decoded
// (libjpeg-turbo) into RGB samples and converted like a PNG.
#include <cstdint>
#include <span>

#include "vmr/pdf/decoded_image.hpp"

namespace vmr::pdf {

ImageResult<DecodedImage> scan_jpeg_header(std::span<const std::uint8_t> bytes);

// Full decode to 8-bit RGB samples; the size is taken from the scan and
// checked against kMaxImagePixels (and the allowance) before decoding.
ImageResult<DecodedImage> decode_jpeg_rgb(std::span<const std::uint8_t> bytes,
                                          std::uint64_t pixel_allowance = kMaxImagePixels);

}  // namespace vmr::pdf
