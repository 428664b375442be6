// Font bytes from the outside: the probe must refuse or read them without
// reading past the end, and whatever it accepts must shape.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vmr/typeset/fonts/font_probe.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/shaping/run_features.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmr::typeset;
  const std::span<const std::uint8_t> bytes(data, size);
  // The table readers on their own, whatever the probe makes of the file.
  if (const auto face = sfnt::Face::parse(bytes)) {
    const sfnt::CharMap map = face->char_map();
    for (const char32_t cp : {U'a', U'\u05D0', U'\u0591', U'\U0001F600'}) (void)map.glyph_for(cp);
    for (const auto& record : face->name_records()) (void)sfnt::decode_name(record);
    for (std::uint16_t g = 0; g < 4; ++g) (void)face->advance_width(g);
    (void)face->os2();
    (void)face->post();
  }
  const auto probed = probe_font_file(bytes, "fuzz");
  if (!probed) return 0;
  (void)inspect_font_file(bytes, "fuzz");

  FontStore store;
  if (!register_font_data(store, bytes, "fuzz")) return 0;
  const FontChain chain = font_chain_for_family(store, probed->analysis.family_name);
  static constexpr std::string_view kTexts[] = {
      "\xD7\x91\xD6\xBC\xD6\xB0\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD7\x81\xD6\xB4\xD6\x96\xD7\x99\xD7"
      "\xAA",
      "fi Latin 123", "\xD7\x86\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D"};
  const TypographySettings settings;
  for (const std::string_view text : kTexts) {
    const auto features = typography_features(settings, text);
    (void)shape_or_estimate_run(chain, text, 11.0f, true, features);
    (void)shape_or_estimate_run(chain, text, 11.0f, false, features);
  }
  return 0;
}
