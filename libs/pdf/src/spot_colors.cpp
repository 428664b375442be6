/*
 * Registers spot inks in a caller's table and writes the PDF Separation colour space of a
 * registered entry, whose tint runs from no ink to the stored CMYK.
 */
#include "vmr/pdf/spot_colors.hpp"

#include <fmt/format.h>

#include "vmr/pdf/object_writer.hpp"

namespace vmr::pdf {

void register_color_resource(OutputCondition condition, const core::Color& color,
                             SpotColorTable& table, std::int32_t& next_object) {
  const auto* spot = std::get_if<core::Spot>(&color);
  if (spot == nullptr || spot->name.empty() || table.contains(spot->name)) return;
  SpotColorEntry entry;
  // Numbered from the table's size, so names stay unique only while nothing is erased: with two
  // inks present the third becomes CS_Spot3.
  entry.resource_name = fmt::format("CS_Spot{}", table.size() + 1);
  entry.object_number = next_object++;
  const auto& f = spot->fallback_cmyk;
  entry.cmyk =
      limit_total_ink({clamp_unit(f[0]), clamp_unit(f[1]), clamp_unit(f[2]), clamp_unit(f[3])},
                      condition_info(condition).tac_percent);
  table.emplace(spot->name, std::move(entry));
}

std::string separation_color_space(std::string_view ink, const SpotColorEntry& entry) {
  const float c1[] = {entry.cmyk.c, entry.cmyk.m, entry.cmyk.y, entry.cmyk.k};
  // With N 1 the function is linear: tint 0.5 of an ink with k 0.8 prints k 0.4.
  Dict transform;
  transform.integer("FunctionType", 2)
      .raw("Domain", "[0 1]")
      .raw("C0", "[0 0 0 0]")
      .raw("C1", real_array(c1))
      .integer("N", 1);
  std::string out = "[/Separation ";
  append_name(out, ink);
  out += " /DeviceCMYK ";
  out += transform.str();
  out += ']';
  return out;
}

}  // namespace vmr::pdf
