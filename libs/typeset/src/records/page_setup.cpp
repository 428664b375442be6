#include "vmr/typeset/records/page_setup.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace vmr::typeset {
namespace {

enum class Unit { Mm, Pt };

struct LengthKey {
  std::string_view name;
  Unit unit;
};

// A page width or height written as this many millimetres or points, or
// less, is taken for a slip and gives the default.
constexpr double kMinPageMm = 10.0;
constexpr double kMinPagePt = 30.0;

constexpr LengthKey kPageWidth[] = {{"pageWidthMm", Unit::Mm},
                                    {"page_width_mm", Unit::Mm},
                                    {"pageWidthPt", Unit::Pt},
                                    {"page_width_pt", Unit::Pt}};
constexpr LengthKey kPageHeight[] = {{"pageHeightMm", Unit::Mm},
                                     {"page_height_mm", Unit::Mm},
                                     {"pageHeightPt", Unit::Pt},
                                     {"page_height_pt", Unit::Pt}};
constexpr LengthKey kMarginTop[] = {{"marginTopMm", Unit::Mm},
                                    {"margin_top_mm", Unit::Mm},
                                    {"marginTopPt", Unit::Pt},
                                    {"margin_top_pt", Unit::Pt}};
constexpr LengthKey kMarginBottom[] = {{"marginBottomMm", Unit::Mm},
                                       {"margin_bottom_mm", Unit::Mm},
                                       {"marginBottomPt", Unit::Pt},
                                       {"margin_bottom_pt", Unit::Pt}};
constexpr LengthKey kMarginInside[] = {{"marginInsideMm", Unit::Mm}, {"margin_inside_mm", Unit::Mm},
                                       {"marginInnerMm", Unit::Mm},  {"margin_inner_mm", Unit::Mm},
                                       {"marginInsidePt", Unit::Pt}, {"margin_inside_pt", Unit::Pt},
                                       {"marginInnerPt", Unit::Pt},  {"margin_inner_pt", Unit::Pt}};
constexpr LengthKey kMarginOutside[] = {
    {"marginOutsideMm", Unit::Mm}, {"margin_outside_mm", Unit::Mm}, {"marginOuterMm", Unit::Mm},
    {"margin_outer_mm", Unit::Mm}, {"marginOutsidePt", Unit::Pt},   {"margin_outside_pt", Unit::Pt},
    {"marginOuterPt", Unit::Pt},   {"margin_outer_pt", Unit::Pt}};

// The first key of the chain that holds a number decides, whatever the
// number; keys holding anything else are passed over.
std::optional<float> read_length(const nlohmann::json& settings, std::span<const LengthKey> chain,
                                 bool page_size) {
  for (const LengthKey& key : chain) {
    const auto it = settings.find(key.name);
    if (it == settings.end() || !it->is_number()) continue;
    const double value = it->get<double>();
    if (page_size && !(value > (key.unit == Unit::Mm ? kMinPageMm : kMinPagePt)))
      return std::nullopt;
    return static_cast<float>(key.unit == Unit::Mm ? value * 72.0 / 25.4 : value);
  }
  return std::nullopt;
}

void read_into(float& field, const nlohmann::json& settings, std::span<const LengthKey> chain,
               bool page_size) {
  if (const std::optional<float> value = read_length(settings, chain, page_size)) field = *value;
}

}  // namespace

PageSetup read_page_setup(const core::DocumentRoot& document) {
  PageSetup setup;
  const std::optional<nlohmann::json>& settings = document.metadata.document_settings;
  if (!settings || !settings->is_object()) return setup;
  read_into(setup.page_width_pt, *settings, kPageWidth, true);
  read_into(setup.page_height_pt, *settings, kPageHeight, true);
  read_into(setup.margin_top_pt, *settings, kMarginTop, false);
  read_into(setup.margin_bottom_pt, *settings, kMarginBottom, false);
  read_into(setup.margin_inside_pt, *settings, kMarginInside, false);
  read_into(setup.margin_outside_pt, *settings, kMarginOutside, false);
  return setup;
}

}  // namespace vmr::typeset
