#pragma once
// The named inks of one export: each becomes one Separation colour space with
// the ink's full-strength process alternate. Inks are keyed by their names,
// byte by byte, and numbered in the order they are first met.
#include <cstdint>
#include <map>
#include <string>

#include "vmr/core/color.hpp"
#include "vmr/pdf/color_conversion.hpp"
#include "vmr/pdf/output_condition.hpp"

namespace vmr::pdf {

struct SpotColorEntry {
  std::string resource_name;  // "CS_Spot1", "CS_Spot2", ...
  std::int32_t object_number = 0;
  Cmyk cmyk;
};

using SpotColorTable = std::map<std::string, SpotColorEntry, std::less<>>;

// Enters a named spot colour that the table does not hold yet, taking its
// object number from `next_object`; every other colour is ignored.
void register_color_resource(OutputCondition condition, const core::Color& color,
                             SpotColorTable& table, std::int32_t& next_object);

// The colour space object: [/Separation /Ink /DeviceCMYK << tint transform >>].
std::string separation_color_space(std::string_view ink, const SpotColorEntry& entry);

}  // namespace vmr::pdf
