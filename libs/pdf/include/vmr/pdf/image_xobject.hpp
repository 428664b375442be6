#pragma once
// One image asset as the data of an image XObject: PNG decoded, converted to
// DeviceCMYK (gray stays gray) and recompressed; JPEG embedded unchanged,
// except a three-component JPEG in PDF/X-1a, which allows no RGB and is
// decoded and converted like a PNG. Alpha is composited onto white for
// PDF/X-1a and kept as a soft mask for PDF/X-4.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vmr/pdf/decoded_image.hpp"
#include "vmr/pdf/object_writer.hpp"
#include "vmr/pdf/output_condition.hpp"

namespace vmr::pdf {

enum class ImageColorSpace : std::uint8_t { DeviceCmyk, DeviceGray, CalRgb };

struct ImageXObjectData {
  std::vector<std::uint8_t> data;                  // zlib samples, or the JPEG file
  std::optional<std::vector<std::uint8_t>> smask;  // zlib alpha, PDF/X-4 only
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits_per_component = 8;
  bool dct = false;
  bool inverted_cmyk = false;
  ImageColorSpace color_space = ImageColorSpace::DeviceCmyk;
};

// The uncompressed form of the same image: what the XObject's stream and soft
// mask hold before deflating (for a kept JPEG, `samples` is the file).
struct ImageSamples {
  std::vector<std::uint8_t> samples;
  std::optional<std::vector<std::uint8_t>> smask;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool dct = false;
  bool inverted_cmyk = false;
  ImageColorSpace color_space = ImageColorSpace::DeviceCmyk;
};

// The decoded pixels that one export may still spend (kExportImagePixels at
// first). A JPEG embedded unchanged is not decoded and spends nothing.
class ImagePixelBudget {
 public:
  std::uint64_t allowance() const { return std::min(left_, kMaxImagePixels); }
  void spend(const DecodedImage& image) {
    if (image.jpeg_data) return;
    left_ -= std::min(left_, std::uint64_t{image.width} * image.height);
  }

 private:
  std::uint64_t left_ = kExportImagePixels;
};

// Format detection and decoding as the export does it; the same answer tells
// preflight whether an image will be left out. With a budget, an image that
// does not fit what is left of it fails with OverBudget before it is
// decoded, and a decoded one spends its pixels.
ImageResult<DecodedImage> decode_image_for_pdf(std::span<const std::uint8_t> bytes,
                                               bool convert_for_x1a,
                                               ImagePixelBudget* budget = nullptr);

ImageSamples convert_image_samples(DecodedImage image, bool convert_for_x1a,
                                   OutputCondition condition);

ImageResult<ImageXObjectData> build_image_xobject(std::span<const std::uint8_t> bytes,
                                                  bool convert_for_x1a, OutputCondition condition,
                                                  ImagePixelBudget* budget = nullptr);

// Numbers an image takes: 2 with a soft mask (mask first), else 1.
std::int32_t image_object_count(const ImageXObjectData& image);

// Writes the soft mask (when present) at `first` and the image after it;
// returns the image's object number.
std::int32_t write_image_xobject(ObjectWriter& writer, const ImageXObjectData& image,
                                 std::int32_t first);

// The ColorSpace value of an image dictionary.
std::string image_color_space_value(ImageColorSpace space);

}  // namespace vmr::pdf
