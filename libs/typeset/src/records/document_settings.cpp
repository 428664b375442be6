/*
 * Reads page lengths and the odd-page switch from a document's JSON settings and lays the lengths
 * over a PageSetup. Both functions walk kLengths by index, and DocumentSettings::lengths is filled
 * in the same order, so one row ties together a chain of keys, a result slot and a PageSetup
 * field. A slot left empty keeps the value of the base setup.
 */
#include "records/document_settings.hpp"

#include <cstddef>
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

// Millimetre keys stand before point keys in each chain, so a document that gives both is read in
// millimetres.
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
// Inside and inner name the same margin. Inside comes first within a unit, but marginInnerMm still
// goes before marginInsidePt.
constexpr LengthKey kMarginInside[] = {{"marginInsideMm", Unit::Mm}, {"margin_inside_mm", Unit::Mm},
                                       {"marginInnerMm", Unit::Mm},  {"margin_inner_mm", Unit::Mm},
                                       {"marginInsidePt", Unit::Pt}, {"margin_inside_pt", Unit::Pt},
                                       {"marginInnerPt", Unit::Pt},  {"margin_inner_pt", Unit::Pt}};
constexpr LengthKey kMarginOutside[] = {
    {"marginOutsideMm", Unit::Mm}, {"margin_outside_mm", Unit::Mm}, {"marginOuterMm", Unit::Mm},
    {"margin_outer_mm", Unit::Mm}, {"marginOutsidePt", Unit::Pt},   {"margin_outside_pt", Unit::Pt},
    {"marginOuterPt", Unit::Pt},   {"margin_outer_pt", Unit::Pt}};

// page_size turns on the lower limit for widths and heights. Margins have none, so a margin of 0
// counts as given.
struct LengthSetting {
  std::span<const LengthKey> chain;
  float PageSetup::*field;
  bool page_size;
};

// In the order of DocumentSettings::lengths.
const LengthSetting kLengths[] = {
    {kPageWidth, &PageSetup::page_width_pt, true},
    {kPageHeight, &PageSetup::page_height_pt, true},
    {kMarginTop, &PageSetup::margin_top_pt, false},
    {kMarginBottom, &PageSetup::margin_bottom_pt, false},
    {kMarginInside, &PageSetup::margin_inside_pt, false},
    {kMarginOutside, &PageSetup::margin_outside_pt, false},
};
// Catches a row added on one side only. It compares counts, not order, which has to be kept by
// hand.
static_assert(std::size(kLengths) == std::tuple_size_v<decltype(DocumentSettings::lengths)>);

// Any of these set to true starts every section on an odd page.
constexpr std::string_view kOddPageKeys[] = {"chaptersStartOnOddPage", "startSectionsOnOddPage",
                                             "forceOddPageOnSections"};

// The first key of the chain that holds a number decides, whatever the
// number; keys holding anything else are passed over.
std::optional<float> read_length(const nlohmann::json& settings, const LengthSetting& setting) {
  for (const LengthKey& key : setting.chain) {
    const auto it = settings.find(key.name);
    if (it == settings.end() || !it->is_number()) continue;
    const double value = it->get<double>();
    // The negated comparison turns down NaN as well. The search ends here: a pageWidthMm of 10
    // gives the default even if pageWidthPt holds 600.
    if (setting.page_size && !(value > (key.unit == Unit::Mm ? kMinPageMm : kMinPagePt)))
      return std::nullopt;
    // Worked out in double and narrowed last: 210 mm gives about 595.28 points.
    return static_cast<float>(key.unit == Unit::Mm ? value * 72.0 / 25.4 : value);
  }
  return std::nullopt;
}

}  // namespace

DocumentSettings read_document_settings(const core::DocumentRoot& document) {
  DocumentSettings read;
  const std::optional<nlohmann::json>& settings = document.metadata.document_settings;
  if (!settings || !settings->is_object()) return read;
  for (std::size_t i = 0; i < std::size(kLengths); ++i)
    read.lengths[i] = read_length(*settings, kLengths[i]);
  for (const std::string_view key : kOddPageKeys) {
    const auto it = settings->find(key);
    // The type is tested first because get<bool> throws on anything else; a 1 or a "true" string
    // is ignored. A false under one key does not cancel a true under another.
    if (it != settings->end() && it->is_boolean() && it->get<bool>())
      read.sections_start_on_odd_page = true;
  }
  return read;
}

// Only lengths are applied; sections_start_on_odd_page is left for the caller to read.
PageSetup with_document_settings(PageSetup base, const DocumentSettings& settings) {
  for (std::size_t i = 0; i < std::size(kLengths); ++i)
    if (settings.lengths[i]) base.*kLengths[i].field = *settings.lengths[i];
  return base;
}

}  // namespace vmr::typeset
