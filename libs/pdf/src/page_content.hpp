#pragma once
// One page's content stream, uncompressed: printer's marks, separator and
// column rules, the text of every frame line by line with its underlines, the
// folio, the images and the ornaments. Layout coordinates (points, origin top left, y down)
// are drawn at (x + ox, H - y + oy), (ox, oy) being the trim box's lower left
// corner and H the page height the layout holds.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "font_usage.hpp"
#include "glyph_pass.hpp"
#include "printer_marks.hpp"
#include "vmr/core/color.hpp"
#include "vmr/pdf/asset_lookup.hpp"
#include "vmr/pdf/output_condition.hpp"
#include "vmr/pdf/spot_colors.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf {

struct PageBoxes {
  Box trim, bleed, media, crop;
};

struct ImageResource {
  std::string resource_name;  // "Im1", "Im2", ...
  std::int32_t object_number = 0;
};

// By the placement's asset path, exactly as the placement holds it.
using WrittenImages = std::map<std::string, ImageResource, std::less<>>;

// What every page of one export shares; all of it complete before the first
// page is written and only read here.
struct PageContentContext {
  bool crop_marks = true;
  bool registration_marks = false;
  bool page_numbers = false;
  OutputCondition condition = OutputCondition::Fogra39;
  const SpotColorTable* spots = nullptr;
  const WrittenImages* images = nullptr;
  const AssetMap* ornament_assets = nullptr;
  const std::vector<PdfFontResource>* fonts = nullptr;
  const FontUsageTable* usage = nullptr;
  const typeset::sfnt::CharMap* fallback_cmap = nullptr;
  // The moved marks of the pages being written, from their glyph pass.
  const LineMarkShifts* mark_shifts = nullptr;
};

std::string build_page_content(const typeset::PageLayout& page, const PageBoxes& boxes,
                               const PageContentContext& context);

// The fill colour: a registered spot ink as its colour space and tint,
// anything else as converted CMYK with "k".
void write_color_operators(std::string& out, const core::Color& color, OutputCondition condition,
                           const SpotColorTable& spots);

}  // namespace vmr::pdf
