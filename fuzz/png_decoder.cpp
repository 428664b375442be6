// PNG bytes from a project's assets: the decoder must refuse or decode them
// within its bounds, and what it decodes must convert for both PDF/X modes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vmr/pdf/image_xobject.hpp"
#include "vmr/pdf/png_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmr::pdf;
  const std::span<const std::uint8_t> bytes(data, size);
  auto decoded = decode_png_image(bytes);
  if (!decoded) return 0;
  const std::size_t channels = decoded->color_kind == ImageColorKind::Gray ? 1 : 3;
  if (decoded->samples.size() != std::size_t{decoded->width} * decoded->height * channels)
    __builtin_trap();
  if (decoded->alpha && decoded->alpha->size() != std::size_t{decoded->width} * decoded->height)
    __builtin_trap();
  // Conversion is one pass per pixel; large images only slow the run down.
  if (std::uint64_t{decoded->width} * decoded->height > (1u << 16)) return 0;
  (void)convert_image_samples(*decoded, true, OutputCondition::Fogra39);
  (void)convert_image_samples(std::move(*decoded), false, OutputCondition::SwopV2);
  return 0;
}
