#pragma once
// Ornaments: the four built-in drawings and the project's SVG files, drawn
// into a page's content stream as PDF paths. The markup is read by a tolerant
// tag scanner over a small SVG subset (groups with transforms; line, rect,
// path, circle, ellipse, polygon, polyline; fill, stroke, stroke-width and
// fill-rule): anything else is ignored, and drawing never fails.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vmr/core/color.hpp"
#include "vmr/pdf/asset_lookup.hpp"
#include "vmr/pdf/output_condition.hpp"
#include "vmr/pdf/spot_colors.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf {

struct OrnamentCatalogEntry {
  std::string_view id;
  std::string_view hebrew_name;
  std::string_view english_name;
  float nominal_width_pt;
  float nominal_height_pt;
  std::string_view markup;
};

extern const std::array<OrnamentCatalogEntry, 4> kOrnamentCatalog;

// Exact, case-sensitive id match.
const OrnamentCatalogEntry* find_builtin_ornament(std::string_view id);

// The placement's SVG asset (looked up under "ornaments/" too), else the
// built-in drawing of its id, else nothing.
std::optional<std::string> resolve_ornament_markup(const typeset::OrnamentPlacement& placement,
                                                   const AssetMap& ornament_assets);

// Appends "q", the drawing fitted into the box (x, y its lower-left corner in
// page space, points) and "Q", one operator a line. `color` is the drawing's
// current colour: a spot ink of `spots` is selected by its resource name,
// anything else is converted to CMYK. Returns the number of shapes painted.
std::size_t draw_svg_ornament(std::string_view markup, float x, float y, float width, float height,
                              const core::Color& color, OutputCondition condition,
                              const SpotColorTable& spots, std::string& content);

}  // namespace vmr::pdf
