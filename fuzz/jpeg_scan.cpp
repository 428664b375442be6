// JPEG bytes from a project's assets: the marker scan must refuse or read
// them, and a three-component file must survive the decode PDF/X-1a needs.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vmr/pdf/image_xobject.hpp"
#include "vmr/pdf/jpeg_scan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmr::pdf;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto scanned = scan_jpeg_header(bytes);
  if (!scanned) return 0;
  if (!scanned->jpeg_data || scanned->jpeg_data->size() != size) __builtin_trap();
  if (scanned->color_kind == ImageColorKind::Rgb &&
      std::uint64_t{scanned->width} * scanned->height <= (1u << 20))
    (void)decode_image_for_pdf(bytes, true);
  return 0;
}
