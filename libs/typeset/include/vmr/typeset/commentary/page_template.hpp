#pragma once
// The frames every page of a multi-flow section is made of, built from the
// section's layout kind: the flow filling each frame, its role on the page,
// its share of the content width and its width limits, with the section's
// footnote and expansion flows, validated against the page geometry.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/typeset/commentary/layout_classifier.hpp"

namespace vmr::typeset {

enum class FrameRoleKind : std::uint8_t { Main, InnerSpine, OuterMargin, BottomBand, Column };

struct FrameRole {
  FrameRoleKind kind = FrameRoleKind::Main;
  std::size_t column = 0;  // the column's index, for Column only
  friend bool operator==(const FrameRole&, const FrameRole&) = default;
};

struct FrameTemplate {
  FrameRole role;
  std::string flow_id;
  std::optional<float> proportion;  // share of the content width
  float min_width = 50;
  float max_width = 1000;
  float preferred_height = 500;  // what a footnote-band frame asks for
  std::uint8_t slot = 1;         // 1 main, 2 inner, 3 outer on a commentary page
  friend bool operator==(const FrameTemplate&, const FrameTemplate&) = default;
};

struct PageTemplate {
  std::vector<FrameTemplate> frames;
  std::vector<float> proportions;  // one per frame that is no footnote band
  std::optional<std::string> expansion_flow_id;
  std::optional<std::string> footnote_flow_id;
};

struct EmptyTemplate {
  friend bool operator==(const EmptyTemplate&, const EmptyTemplate&) = default;
};
struct InvalidContentArea {
  float content_width = 0;
  float content_height = 0;
  friend bool operator==(const InvalidContentArea&, const InvalidContentArea&) = default;
};
struct InvalidProportions {
  std::string message;
  friend bool operator==(const InvalidProportions&, const InvalidProportions&) = default;
};
struct ProportionCountMismatch {
  std::size_t proportions = 0;
  std::size_t frames = 0;
  friend bool operator==(const ProportionCountMismatch&, const ProportionCountMismatch&) = default;
};
struct MissingTemplateFlow {
  std::string flow_id;
  std::string role;  // "expansion" or "footnote"
  friend bool operator==(const MissingTemplateFlow&, const MissingTemplateFlow&) = default;
};
struct DuplicateFrameFlow {
  std::string flow_id;
  friend bool operator==(const DuplicateFrameFlow&, const DuplicateFrameFlow&) = default;
};

using TemplateError =
    std::variant<EmptyTemplate, InvalidContentArea, InvalidProportions, ProportionCountMismatch,
                 MissingTemplateFlow, DuplicateFrameFlow>;

// The allowances are the two horizontal margins together and the two
// vertical ones together.
std::expected<PageTemplate, TemplateError> synthesize_page_template(
    const core::SectionNode& section, const LayoutKind& kind, float page_width, float page_height,
    float horizontal_allowance, float vertical_allowance);

std::expected<void, TemplateError> validate_page_template(const PageTemplate& page_template,
                                                          float page_width, float page_height,
                                                          float horizontal_allowance,
                                                          float vertical_allowance);

// Steps through flow ids, skipping those that name a footnote-band flow of
// the section.
class NonBandFlows {
 public:
  NonBandFlows(const std::vector<std::string>& ids, const core::SectionNode& section)
      : ids_(&ids), section_(&section) {}
  std::optional<std::string> next();

 private:
  const std::vector<std::string>* ids_;
  const core::SectionNode* section_;
  std::size_t cursor_ = 0;
};

// Ascending sort key: the base 0, the base's expansion 1, other names 2,
// other expansion names 3.
unsigned flow_name_sort_key(std::string_view base, std::string_view candidate);

}  // namespace vmr::typeset
