// Ornament markup from a project's assets: the SVG-subset scanner must draw
// whatever it can read and never fail, in CMYK and in a spot ink.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vmr/pdf/ornament.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmr::pdf;
  const std::string_view markup(reinterpret_cast<const char*>(data), size);
  SpotColorTable spots;
  spots["Gold"] = SpotColorEntry{"CS_Spot1", 5, {0, 0.2f, 0.8f, 0}};
  std::string out;
  (void)draw_svg_ornament(markup, 10, 20, 96, 32, vmr::core::DeviceCmyk{0, 0, 0, 1},
                          OutputCondition::Fogra39, spots, out);
  if (!out.starts_with("q\n") || !out.ends_with("Q\n")) __builtin_trap();
  out.clear();
  (void)draw_svg_ornament(markup, 0, 0, 1, 1, vmr::core::Spot{"Gold", 0.5f, {0, 0.2f, 0.8f, 0}},
                          OutputCondition::SwopV2, spots, out);
  return 0;
}
