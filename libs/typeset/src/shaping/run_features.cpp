#include "vmr/typeset/shaping/run_features.hpp"

#include <algorithm>

#include "vmr/base/utf8.hpp"

namespace vmr::typeset {
namespace {

// Cantillation marks whose alternates the faces keep in ss01/ss04, and those
// in ss02.
constexpr char32_t kSs01Marks[] = {0x0592, 0x0593, 0x059F, 0x05A0, 0x05A2,
                                   0x05A6, 0x05AA, 0x05AB, 0x05AD, 0x05AE};
constexpr char32_t kSs02Marks[] = {0x059C, 0x05A2, 0x05AB, 0x05AC, 0x05AD, 0x05AE};
constexpr char32_t kNunHafukha = 0x05C6;

FeatureRequest whole_run(std::string_view tag) {
  return FeatureRequest{feature_tag(tag), 1, 0, 0xFFFFFFFF};
}

}  // namespace

std::vector<FeatureRequest> typography_features(const TypographySettings& settings,
                                                std::string_view run_text) {
  std::vector<FeatureRequest> out;
  add_typography_features(settings, run_text, out);
  return out;
}

void add_typography_features(const TypographySettings& settings, std::string_view run_text,
                             std::vector<FeatureRequest>& out) {
  bool has_ss01 = false, has_ss02 = false, has_nun = false;
  for (std::size_t pos = 0; pos < run_text.size();) {
    const auto d = utf8::decode(run_text, pos);
    pos += d.length;
    const char32_t c = d.code_point;
    has_ss01 = has_ss01 ||
               std::find(std::begin(kSs01Marks), std::end(kSs01Marks), c) != std::end(kSs01Marks);
    has_ss02 = has_ss02 ||
               std::find(std::begin(kSs02Marks), std::end(kSs02Marks), c) != std::end(kSs02Marks);
    has_nun = has_nun || c == kNunHafukha;
  }
  if (settings.contextual_alternates) out.push_back(whole_run("calt"));
  if (settings.cantillation_alternates && has_ss01) {
    out.push_back(whole_run("ss01"));
    out.push_back(whole_run("ss04"));
  }
  if (settings.cantillation_alternates && (has_ss02 || settings.always_ss02))
    out.push_back(whole_run("ss02"));
  if (settings.nun_hafukha_alternate && has_nun) out.push_back(whole_run("ss05"));
  add_feature_requests_from_settings(settings.opentype_features, out);
}

std::vector<FeatureRequest> feature_requests_from_settings(
    std::span<const core::OpenTypeFeatureSetting> settings) {
  std::vector<FeatureRequest> out;
  add_feature_requests_from_settings(settings, out);
  return out;
}

void add_feature_requests_from_settings(std::span<const core::OpenTypeFeatureSetting> settings,
                                        std::vector<FeatureRequest>& out) {
  for (const core::OpenTypeFeatureSetting& s : settings) {
    if (s.tag.size() != 4) continue;
    out.push_back(FeatureRequest{feature_tag(s.tag), s.value, 0, 0xFFFFFFFF});
  }
}

}  // namespace vmr::typeset
