// Full JPEG decoding, used only where PDF/X-1a cannot take the file as it is.
#include <fmt/format.h>

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "vmr/pdf/jpeg_scan.hpp"

namespace vmr::pdf {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

void on_message(j_common_ptr, int) {}  // warnings are not shown

// A progressive file can ask for any number of scans, each a pass over the
// whole image; past this many the file is refused.
constexpr int kMaxScans = 256;

void on_progress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "more than %d scans", kMaxScans);
    std::longjmp(manager->jump, 1);
  }
}

// No C++ object with a destructor may live across the setjmp below, so the
// decode writes into storage owned by the caller.
bool decode_into(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                 std::uint8_t* samples, char* message) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.emit_message = on_message;
  errors.message[0] = '\0';
  if (setjmp(errors.jump)) {  // NOLINT: libjpeg reports errors by longjmp
    std::strncpy(message, errors.message, JMSG_LENGTH_MAX - 1);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = on_progress;
  info.progress = &progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width != width || info.output_height != height || info.output_components != 3) {
    std::strncpy(message, "frame size differs from the decoded image", JMSG_LENGTH_MAX - 1);
    jpeg_destroy_decompress(&info);
    return false;
  }
  const std::size_t stride = std::size_t{width} * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = samples + std::size_t{info.output_scanline} * stride;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      std::strncpy(message, "image data end early", JMSG_LENGTH_MAX - 1);
      jpeg_destroy_decompress(&info);
      return false;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

ImageResult<DecodedImage> decode_jpeg_rgb(std::span<const std::uint8_t> bytes,
                                          std::uint64_t pixel_allowance) {
  auto scanned = scan_jpeg_header(bytes);
  if (!scanned) return scanned;
  DecodedImage out;
  out.width = scanned->width;
  out.height = scanned->height;
  out.color_kind = ImageColorKind::Rgb;
  if (auto fits =
          check_decode_size(ImageDecodeErrorKind::Jpeg, out.width, out.height, pixel_allowance);
      !fits)
    return std::unexpected(fits.error());
  const std::uint64_t pixels = std::uint64_t{out.width} * out.height;
  out.samples.resize(static_cast<std::size_t>(pixels * 3));
  char message[JMSG_LENGTH_MAX] = {};
  if (!decode_into(bytes, out.width, out.height, out.samples.data(), message))
    return fail(ImageDecodeErrorKind::Jpeg, fmt::format("cannot decode: {}", message));
  return out;
}

}  // namespace vmr::pdf
