#include "vmr/typeset/shaping/run_features.hpp"

#include <cstdint>
#include <span>


namespace vmr::typeset {
namespace {

// Cantillation marks whose alternates the faces keep in ss01/ss04, and those
// in ss02.
constexpr char32_t kSs01Marks[] = {0x0592, 0x0593, 0x059F, 0x05A0, 0x05A2,
                                   0x05A6, 0x05AA, 0x05AB, 0x05AD, 0x05AE};
constexpr char32_t kSs02Marks[] = {0x059C, 0x05A2, 0x05AB, 0x05AC, 0x05AD, 0x05AE};
constexpr char32_t kNunHafukha = 0x05C6;

// The marks above as bits of one word over the block that holds them all,
// so that a run's characters are each tested once.
constexpr char32_t kMarkBlock = 0x0590;
constexpr std::uint64_t mark_bits(std::span<const char32_t> marks) {
  std::uint64_t bits = 0;
  for (const char32_t c : marks) bits |= std::uint64_t{1} << (c - kMarkBlock);
  return bits;
}
constexpr std::uint64_t kSs01Bits = mark_bits(kSs01Marks);
constexpr std::uint64_t kSs02Bits = mark_bits(kSs02Marks);
constexpr std::uint64_t kNunBit = std::uint64_t{1} << (kNunHafukha - kMarkBlock);
static_assert(kNunHafukha - kMarkBlock < 64);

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
  // The block's characters are the two-byte sequences D6 90 to D7 8F, and
  // neither lead byte can stand inside another sequence, so the bytes are
  // read without decoding the run.
  std::uint64_t seen = 0;
  for (std::size_t pos = 0; pos + 1 < run_text.size(); ++pos) {
    const auto lead = static_cast<unsigned char>(run_text[pos]);
    if ((lead & 0xFE) != 0xD6) continue;
    const auto trail = static_cast<unsigned char>(run_text[pos + 1]);
    if ((trail & 0xC0) != 0x80) continue;
    const char32_t c = (char32_t{lead & 0x1Fu} << 6) | (trail & 0x3Fu);
    if (c >= kMarkBlock && c - kMarkBlock < 64) seen |= std::uint64_t{1} << (c - kMarkBlock);
  }
  const bool has_ss01 = (seen & kSs01Bits) != 0;
  const bool has_ss02 = (seen & kSs02Bits) != 0;
  const bool has_nun = (seen & kNunBit) != 0;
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
