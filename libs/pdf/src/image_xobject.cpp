/*
 * Turns the bytes of a PNG or JPEG file into PDF image objects. The format is told by the leading
 * bytes; the decoded image is converted to the samples and colour space the PDF will carry,
 * compressed where needed, and written as one stream, or two when it has a soft mask. JPEG data
 * passes through still encoded, except RGB JPEGs when convert_for_x1a is set, which are decoded
 * and become CMYK. That flag also decides the fate of transparency: blended onto white when set,
 * kept as a soft mask when not.
 */
#include "vmr/pdf/image_xobject.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "flate_stream.hpp"
#include "vmr/pdf/color_conversion.hpp"
#include "vmr/pdf/jpeg_scan.hpp"
#include "vmr/pdf/png_decoder.hpp"

namespace vmr::pdf {
namespace {

std::vector<std::uint8_t> deflate_bytes(const std::vector<std::uint8_t>& data) {
  const std::string z =
      deflate_zlib(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  return {z.begin(), z.end()};
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// 255 x v, nearest byte, halves away from zero.
std::uint8_t unit_to_byte(float v) {
  return static_cast<std::uint8_t>(std::round(255.0f * clamp_unit(v)));
}

// Works in place, one alpha byte per sample, stopping at the shorter of the two. A black sample
// with alpha 128 becomes 127; with alpha 0 any sample becomes 255.
void composite_gray_onto_white(std::vector<std::uint8_t>& samples,
                               const std::vector<std::uint8_t>& alpha) {
  for (std::size_t i = 0; i < samples.size() && i < alpha.size(); ++i) {
    const float a = static_cast<float>(alpha[i]) / 255.0f;
    const float v = a * static_cast<float>(samples[i]) + 255.0f * (1.0f - a);
    samples[i] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
  }
}

// Expects three bytes per pixel, and one alpha byte per pixel when blending; gives four bytes per
// pixel.
std::vector<std::uint8_t> rgb_to_cmyk_samples(const DecodedImage& image, bool composite,
                                              OutputCondition condition) {
  const std::size_t pixels = image.samples.size() / 3;
  std::vector<std::uint8_t> out(pixels * 4);
  const bool blend = composite && image.alpha.has_value();
  for (std::size_t i = 0; i < pixels; ++i) {
    float r = static_cast<float>(image.samples[i * 3]) / 255.0f;
    float g = static_cast<float>(image.samples[i * 3 + 1]) / 255.0f;
    float b = static_cast<float>(image.samples[i * 3 + 2]) / 255.0f;
    // White is 1 in this range, so the uncovered share 1 - a is added as it is. Blending happens
    // in RGB, before the conversion, so full transparency is converted as plain white.
    if (blend) {
      const float a = static_cast<float>((*image.alpha)[i]) / 255.0f;
      r = r * a + (1.0f - a);
      g = g * a + (1.0f - a);
      b = b * a + (1.0f - a);
    }
    const Cmyk c = rgb_to_cmyk(r, g, b, condition);
    out[i * 4] = unit_to_byte(c.c);
    out[i * 4 + 1] = unit_to_byte(c.m);
    out[i * 4 + 2] = unit_to_byte(c.y);
    out[i * 4 + 3] = unit_to_byte(c.k);
  }
  return out;
}

}  // namespace

namespace {

ImageResult<DecodedImage> decode_within(std::span<const std::uint8_t> bytes, bool convert_for_x1a,
                                        std::uint64_t allowance) {
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
    return decode_png_image(bytes, allowance);
  // The size test comes first so that short input is never read past its end; input that matches
  // neither signature ends in UnrecognizedFormat.
  if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    auto scanned = scan_jpeg_header(bytes);
    // Only here are a JPEG's pixels decoded. Gray and CMYK ones, and RGB ones without the flag,
    // return what the header scan found; so does a failed scan, with its error.
    if (scanned && convert_for_x1a && scanned->color_kind == ImageColorKind::Rgb)
      return decode_jpeg_rgb(bytes, allowance);
    return scanned;
  }
  return fail(ImageDecodeErrorKind::UnrecognizedFormat);
}

}  // namespace

// Without a budget the limit is kMaxImagePixels for this image alone. With one, the pixels are
// charged only after a successful decode, so a failed image does not use up the share of later
// ones.
ImageResult<DecodedImage> decode_image_for_pdf(std::span<const std::uint8_t> bytes,
                                               bool convert_for_x1a, ImagePixelBudget* budget) {
  auto decoded =
      decode_within(bytes, convert_for_x1a, budget ? budget->allowance() : kMaxImagePixels);
  if (decoded && budget) budget->spend(*decoded);
  return decoded;
}

// Takes the image by value so that its buffers can be moved into the result instead of copied.
ImageSamples convert_image_samples(DecodedImage image, bool convert_for_x1a,
                                   OutputCondition condition) {
  ImageSamples out;
  out.width = image.width;
  out.height = image.height;
  // Data still encoded as JPEG leaves here untouched: only its colour space and the inversion flag
  // are noted, and no soft mask is set.
  if (image.jpeg_data) {
    out.samples = std::move(*image.jpeg_data);
    out.dct = true;
    out.inverted_cmyk = image.adobe_inverted && image.color_kind == ImageColorKind::Cmyk;
    out.color_space = image.color_kind == ImageColorKind::Gray   ? ImageColorSpace::DeviceGray
                      : image.color_kind == ImageColorKind::Cmyk ? ImageColorSpace::DeviceCmyk
                                                                 : ImageColorSpace::CalRgb;
    return out;
  }
  if (image.color_kind == ImageColorKind::Gray) {
    if (image.alpha && convert_for_x1a) composite_gray_onto_white(image.samples, *image.alpha);
    out.samples = std::move(image.samples);
    out.color_space = ImageColorSpace::DeviceGray;
  } else {
    out.samples = rgb_to_cmyk_samples(image, convert_for_x1a, condition);
    // Swapping with an empty vector frees the RGB buffer at once, which clear() would not do; the
    // samples are not needed after this.
    std::vector<std::uint8_t>().swap(image.samples);
    out.color_space = ImageColorSpace::DeviceCmyk;
  }
  // With convert_for_x1a the alpha is already blended into the samples, and PDF/X-1a allows no
  // soft mask.
  if (image.alpha && !convert_for_x1a) out.smask = std::move(image.alpha);
  return out;
}

ImageResult<ImageXObjectData> build_image_xobject(std::span<const std::uint8_t> bytes,
                                                  bool convert_for_x1a, OutputCondition condition,
                                                  ImagePixelBudget* budget) {
  auto decoded = decode_image_for_pdf(bytes, convert_for_x1a, budget);
  if (!decoded) return std::unexpected(decoded.error());
  ImageSamples samples = convert_image_samples(std::move(*decoded), convert_for_x1a, condition);
  ImageXObjectData out;
  out.width = samples.width;
  out.height = samples.height;
  out.dct = samples.dct;
  out.inverted_cmyk = samples.inverted_cmyk;
  out.color_space = samples.color_space;
  // JPEG data is already compressed and keeps its own filter; raw samples are deflated. out.dct
  // records which, so that the writer names the matching filter.
  out.data = samples.dct ? std::move(samples.samples) : deflate_bytes(samples.samples);
  if (samples.smask) out.smask = deflate_bytes(*samples.smask);
  return out;
}

// Must agree with the number of objects write_image_xobject writes, since callers advance their
// object counter by it.
std::int32_t image_object_count(const ImageXObjectData& image) {
  return image.smask ? 2 : 1;
}

std::string image_color_space_value(ImageColorSpace space) {
  switch (space) {
    case ImageColorSpace::DeviceCmyk:
      return "/DeviceCMYK";
    case ImageColorSpace::DeviceGray:
      return "/DeviceGray";
    case ImageColorSpace::CalRgb:
      break;
  }
  // The matrix lists X, Y, Z of red, then green, then blue. The X values add up to that of the
  // white point: 0.4124 + 0.3576 + 0.1805 = 0.9505.
  constexpr float kWhite[] = {0.9505f, 1.0f, 1.0888f};
  constexpr float kGamma[] = {2.2f, 2.2f, 2.2f};
  constexpr float kMatrix[] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.715f,
                               0.1192f, 0.1805f, 0.0722f, 0.9505f};
  Dict cal;
  cal.raw("WhitePoint", real_array(kWhite))
      .raw("Gamma", real_array(kGamma))
      .raw("Matrix", real_array(kMatrix));
  return "[/CalRGB " + cal.str() + "]";
}

// Uses object number `first`, and `first` + 1 when there is a mask, so both must be free. Returns
// the image's own number, the one a page refers to, not the mask's.
std::int32_t write_image_xobject(ObjectWriter& writer, const ImageXObjectData& image,
                                 std::int32_t first) {
  const auto as_text = [](const std::vector<std::uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const auto head = [&](Dict& d) {
    d.name("Type", "XObject")
        .name("Subtype", "Image")
        .integer("Width", image.width)
        .integer("Height", image.height);
  };
  std::int32_t number = first;
  // The mask goes first and takes `first`; the image moves up by one and points back to it through
  // SMask. The mask has the image's width and height, with one 8-bit gray value per pixel.
  if (image.smask) {
    Dict mask;
    head(mask);
    mask.name("ColorSpace", "DeviceGray")
        .integer("BitsPerComponent", 8)
        .name("Filter", "FlateDecode");
    writer.stream(number, as_text(*image.smask), mask);
    ++number;
  }
  Dict dict;
  head(dict);
  dict.integer("BitsPerComponent", image.bits_per_component)
      .raw("ColorSpace", image_color_space_value(image.color_space));
  // Each "1 0" pair reverses one of the four inks, so a stored 255 is read as no ink and 0 as full
  // ink.
  if (image.inverted_cmyk) dict.raw("Decode", "[1 0 1 0 1 0 1 0]");
  if (image.smask) dict.reference("SMask", first);
  dict.name("Filter", image.dct ? "DCTDecode" : "FlateDecode");
  writer.stream(number, as_text(image.data), dict);
  return number;
}

}  // namespace vmr::pdf
