#pragma once
// The OpenType features a run is shaped with: the typography settings of the
// page setup and the document's own feature settings.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vmr/core/styles.hpp"
#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

struct TypographySettings {
  core::FeatureSettings opentype_features;
  bool contextual_alternates = true;
  bool cantillation_alternates = true;
  bool always_ss02 = false;
  bool nun_hafukha_alternate = true;

  friend bool operator==(const TypographySettings&, const TypographySettings&) = default;
};

// The tag's four bytes big-endian; 0 unless the text is exactly four bytes.
constexpr std::uint32_t feature_tag(std::string_view four) {
  if (four.size() != 4) return 0;
  return (std::uint32_t{static_cast<std::uint8_t>(four[0])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(four[1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(four[2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(four[3])};
}

// Whole-run requests (start 0, end 0xFFFFFFFF) with value 1.
std::vector<FeatureRequest> typography_features(const TypographySettings& settings,
                                                std::string_view run_text);
void add_typography_features(const TypographySettings& settings, std::string_view run_text,
                             std::vector<FeatureRequest>& out);

// Settings whose tag is not exactly four bytes are skipped.
std::vector<FeatureRequest> feature_requests_from_settings(
    std::span<const core::OpenTypeFeatureSetting> settings);
void add_feature_requests_from_settings(std::span<const core::OpenTypeFeatureSetting> settings,
                                        std::vector<FeatureRequest>& out);

}  // namespace vmr::typeset
