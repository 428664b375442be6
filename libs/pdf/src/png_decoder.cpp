/*
 * Decodes an 8-bit, non-interlaced PNG into separate colour samples and an optional alpha plane.
 * decode_png_image has walk_chunks gather the header, palette and compressed data, refuses
 * unsupported or oversized images before it inflates anything, then reverses the row filters in
 * place and splits or expands the samples by colour type. The order matters: the size check bounds
 * the inflated buffer, and unfilter_png_rows relies on that same bound. Failures travel back as
 * ImageDecodeError values, and no state outlives a call. check_decode_size takes the error kind as
 * an argument, so it is not tied to PNG.
 */
#include "vmr/pdf/png_decoder.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zlib_inflate.hpp"

namespace vmr::pdf {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Reads big-endian, the byte order of PNG integers. The caller must make sure that four bytes
// exist at this position.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

std::unexpected<ImageDecodeError> png_error(std::string message) {
  return fail(ImageDecodeErrorKind::Png, std::move(message));
}

// What the chunk walk collects, still undecoded. The transparency bytes run parallel to the
// palette entries when the image is indexed.
struct PngChunks {
  bool has_header = false;
  std::uint32_t width = 0, height = 0;
  std::uint8_t bit_depth = 0, color_type = 0;
  std::vector<std::uint8_t> palette;  // RGB triples
  std::vector<std::uint8_t> transparency;
  std::vector<std::uint8_t> compressed;
};

// Needs at least the 8 signature bytes, which the caller has tested; with fewer, the subtraction
// in the loop condition would wrap around.
ImageResult<PngChunks> walk_chunks(std::span<const std::uint8_t> bytes) {
  PngChunks png;
  std::size_t at = 8;
  // 12 bytes are the smallest chunk: length, type and CRC around empty data. A shorter tail ends
  // the walk without an error.
  while (bytes.size() - at >= 12) {
    const std::uint64_t length = be32(bytes, at);
    const auto type = bytes.subspan(at + 4, 4);
    // The sum is made in 64 bits, so a length near the 32-bit limit cannot wrap and slip past the
    // test below. Because end never exceeds the size, at stays within the bytes too.
    const std::uint64_t end = at + 8 + length + 4;
    if (end > bytes.size()) return png_error("truncated chunk");
    const auto data = bytes.subspan(at + 8, static_cast<std::size_t>(length));
    const auto is = [&](const char* name) { return std::memcmp(type.data(), name, 4) == 0; };
    if (is("IHDR")) {
      // The header fields reach up to data[12], so a shorter chunk must be refused before they are
      // read.
      if (length < 13) return png_error("IHDR < 13 bytes");
      png.width = be32(data, 0);
      png.height = be32(data, 4);
      png.bit_depth = data[8];
      png.color_type = data[9];
      png.has_header = true;
      if (data[12] != 0) return png_error("interlaced PNG not supported");
    } else if (is("PLTE")) {
      // Only whole RGB triples are kept: a chunk of 8 bytes adds 6.
      png.palette.insert(png.palette.end(), data.begin(), data.begin() + (length / 3) * 3);
    } else if (is("tRNS")) {
      png.transparency.insert(png.transparency.end(), data.begin(), data.end());
    } else if (is("IDAT")) {
      // One zlib stream may be spread over several IDAT chunks, so their data is joined in file
      // order before it is inflated.
      png.compressed.insert(png.compressed.end(), data.begin(), data.end());
    } else if (is("IEND")) {
      break;
    }
    at = static_cast<std::size_t>(end);
  }
  return png;
}

// Samples per pixel for a PNG colour type. Zero marks a type that the caller must refuse.
std::uint32_t channels_of(std::uint8_t color_type) {
  switch (color_type) {
    case 0:
    case 3:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 0;
  }
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c, with ties
// going to a, then b. For a=10, b=20, c=10 the estimate is 20, so b wins. The arithmetic is done
// in int because the estimate can leave the byte range.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = int{a} + int{b} - int{c};
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Splits interleaved samples into colour channels and the last (alpha) one.
void split_alpha(const std::vector<std::uint8_t>& pixels, std::size_t color_channels,
                 DecodedImage& out) {
  // For two RGBA pixels, 8 bytes at a stride of 4, this gives 6 colour bytes and 2 alpha bytes.
  const std::size_t stride = color_channels + 1;
  const std::size_t count = pixels.size() / stride;
  out.samples.resize(count * color_channels);
  std::vector<std::uint8_t> alpha(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(out.samples.data() + i * color_channels, pixels.data() + i * stride,
                color_channels);
    alpha[i] = pixels[i * stride + color_channels];
  }
  out.alpha = std::move(alpha);
}

void expand_palette(const std::vector<std::uint8_t>& indexes, const PngChunks& png,
                    DecodedImage& out) {
  const std::size_t entries = png.palette.size() / 3;
  out.samples.resize(indexes.size() * 3);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const std::size_t index = indexes[i];
    // An index past the palette copies nothing and keeps the zeros from resize, which is black.
    if (index < entries) std::memcpy(out.samples.data() + i * 3, png.palette.data() + index * 3, 3);
  }
  if (png.transparency.empty()) return;
  std::vector<std::uint8_t> alpha(indexes.size());
  // The transparency list may be shorter than the palette; entries beyond it are fully opaque.
  for (std::size_t i = 0; i < indexes.size(); ++i)
    alpha[i] = indexes[i] < png.transparency.size() ? png.transparency[indexes[i]] : 255;
  out.alpha = std::move(alpha);
}

}  // namespace

std::string_view error_text(ImageDecodeErrorKind kind) {
  switch (kind) {
    case ImageDecodeErrorKind::UnrecognizedFormat:
      return "unrecognized image format";
    case ImageDecodeErrorKind::UnsupportedPng:
      return "unsupported PNG: ";
    case ImageDecodeErrorKind::Png:
    case ImageDecodeErrorKind::Jpeg:
    case ImageDecodeErrorKind::OverBudget:
      break;
  }
  return "";
}

ImageResult<void> check_decode_size(ImageDecodeErrorKind kind, std::uint32_t width,
                                    std::uint32_t height, std::uint64_t allowance) {
  // Widened before multiplying, since two 32-bit sides can overflow 32 bits.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // The fixed cap is tested before the remaining allowance, so an image too large in itself is
  // reported under the caller's kind and not as over budget. Nothing is deducted from the
  // allowance here.
  if (pixels > kMaxImagePixels)
    return fail(kind, fmt::format("image of {} x {} pixels exceeds {} pixels", width, height,
                                  kMaxImagePixels));
  if (pixels > allowance)
    return fail(ImageDecodeErrorKind::OverBudget,
                fmt::format("image of {} x {} pixels exceeds the {} pixels left of the export's "
                            "budget of {}",
                            width, height, allowance, kExportImagePixels));
  return {};
}

// Each input row is one filter byte followed by row_bytes of data. The buffer is taken by value
// and reused for the result.
ImageResult<std::vector<std::uint8_t>> unfilter_png_rows(std::vector<std::uint8_t> data,
                                                         std::uint32_t height,
                                                         std::uint32_t bytes_per_pixel,
                                                         std::uint64_t row_bytes) {
  const std::uint64_t stride = row_bytes + 1;
  const std::uint64_t needed = stride * height;  // bounded by the pixel cap
  if (data.size() < needed)
    return png_error(
        fmt::format("decompressed IDAT too short: got {}, expected {}", data.size(), needed));
  // Row r is written at r x row_bytes, never past the unread input of row r
  // (which starts at r x stride + 1), so the rows are reversed in place.
  const std::size_t rb = static_cast<std::size_t>(row_bytes);
  const std::size_t bpp = bytes_per_pixel;
  std::uint8_t* const base = data.data();
  for (std::size_t r = 0; r < height; ++r) {
    // The filter byte is read before the row is written, because the output of an early row covers
    // its position. With 6-byte rows, row 1 has its filter at 7 and writes to 6..11.
    const std::uint8_t filter = base[r * (rb + 1)];
    const std::uint8_t* in = base + r * (rb + 1) + 1;
    std::uint8_t* row = base + r * rb;
    // This row has already been reversed, as the filters require: they predict from restored
    // bytes, not from stored ones.
    const std::uint8_t* above = r > 0 ? base + (r - 1) * rb : nullptr;
    if (filter > 4) return png_error(fmt::format("unknown PNG filter type {}", filter));
    for (std::size_t i = 0; i < rb; ++i) {
      // Neighbours outside the image count as 0. The left neighbour is one whole pixel back, so
      // each channel is predicted from its own kind.
      const std::uint8_t a = i >= bpp ? row[i - bpp] : 0;
      const std::uint8_t b = above ? above[i] : 0;
      const std::uint8_t c = (above && i >= bpp) ? above[i - bpp] : 0;
      std::uint8_t predictor = 0;
      switch (filter) {
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          // Added as int so that the sum keeps its carry: 200 and 100 average to 150.
          predictor = static_cast<std::uint8_t>((int{a} + int{b}) / 2);
          break;
        case 4:
          predictor = paeth(a, b, c);
          break;
        default:
          break;
      }
      // The addition wraps modulo 256 as PNG defines it: 250 plus 10 gives 4.
      row[i] = static_cast<std::uint8_t>(in[i] + predictor);
    }
  }
  // Cuts off the space freed by the filter bytes, along with any surplus input.
  data.resize(static_cast<std::size_t>(row_bytes * height));
  return data;
}

ImageResult<DecodedImage> decode_png_image(std::span<const std::uint8_t> bytes,
                                           std::uint64_t pixel_allowance) {
  // 33 bytes are the least that can hold the signature and a complete IHDR chunk: 8 + 4 + 4 + 13 +
  // 4.
  if (bytes.size() <= 32 || std::memcmp(bytes.data(), kPngSignature.data(), 8) != 0)
    return png_error("bad signature or truncated");
  auto chunks = walk_chunks(bytes);
  if (!chunks) return std::unexpected(chunks.error());
  PngChunks& png = *chunks;
  if (!png.has_header || png.width == 0 || png.height == 0)
    return png_error("missing or zero-sized IHDR");
  const auto unsupported = [&] {
    return fail(ImageDecodeErrorKind::UnsupportedPng,
                fmt::format("color type {}, bit depth {}", png.color_type, png.bit_depth));
  };
  if (png.bit_depth != 8) return unsupported();
  const std::uint32_t channels = channels_of(png.color_type);
  if (channels == 0) return unsupported();
  if (auto fits =
          check_decode_size(ImageDecodeErrorKind::Png, png.width, png.height, pixel_allowance);
      !fits)
    return std::unexpected(fits.error());

  const std::uint64_t row_bytes = std::uint64_t{png.width} * channels;
  // The limit is the exact filtered size, one extra byte per row: 100 x 50 RGB pixels give 301 x
  // 50 = 15050 bytes.
  auto inflated = inflate_zlib_bounded(png.compressed, (row_bytes + 1) * png.height);
  // Swapping with an empty vector releases the memory, which clear() need not do, before the rows
  // are processed.
  std::vector<std::uint8_t>().swap(png.compressed);
  if (!inflated) return png_error("zlib inflate error: " + inflated.error());
  // The channel count serves as bytes per pixel because only 8-bit samples get this far.
  auto rows = unfilter_png_rows(std::move(*inflated), png.height, channels, row_bytes);
  if (!rows) return std::unexpected(rows.error());

  DecodedImage out;
  out.width = png.width;
  out.height = png.height;
  // Kept because an indexed image leaves here as Rgb, and only this field still tells the two
  // apart.
  out.png_color_type = png.color_type;
  switch (png.color_type) {
    case 0:
      out.samples = std::move(*rows);
      out.color_kind = ImageColorKind::Gray;
      break;
    case 2:
      out.samples = std::move(*rows);
      out.color_kind = ImageColorKind::Rgb;
      break;
    case 3:
      expand_palette(*rows, png, out);
      out.color_kind = ImageColorKind::Rgb;
      break;
    case 4:
      split_alpha(*rows, 1, out);
      out.color_kind = ImageColorKind::Gray;
      break;
    default:  // 6
      split_alpha(*rows, 3, out);
      out.color_kind = ImageColorKind::Rgb;
      break;
  }
  return out;
}

}  // namespace vmr::pdf
