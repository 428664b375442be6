#pragma once
// The printing conditions an export can name, with what each one fixes: the
// identifier and name of the output intent, the black generation of RGB
// conversion and the total ink limit.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vmr::pdf {

enum class OutputCondition : std::uint8_t { Fogra39, Fogra51, IsoCoatedV2, Gracol2013, SwopV2 };

struct OutputConditionInfo {
  std::string_view identifier;
  std::string_view name;
  float gcr_factor;
  float tac_percent;
};

inline constexpr std::array<OutputConditionInfo, 5> kOutputConditions{{
    {"FOGRA39", "Coated FOGRA39 (ISO 12647-2:2004)", 0.82f, 300.0f},
    {"FOGRA51", "PSO Coated v3 (FOGRA51 / ISO 12647-2:2013)", 0.85f, 300.0f},
    {"FOGRA39L", "ISO Coated v2 300% (ECI)", 0.88f, 300.0f},
    {"CGATS TR 016", "Coated GRACoL 2013 (ISO 12647-2)", 0.84f, 300.0f},
    {"CGATS TR 001", "US Web Coated (SWOP) v2", 0.90f, 280.0f},
}};

inline const OutputConditionInfo& condition_info(OutputCondition condition) {
  return kOutputConditions[static_cast<std::size_t>(condition)];
}

// "Velmora approximation of " and the condition's name: the profile's
// description and the output intent's Info text.
std::string approximation_text(OutputCondition condition);

// A colour-profile text of an export request; anything not recognised
// (the empty text included) is FOGRA39.
OutputCondition parse_output_condition(std::string_view text);

}  // namespace vmr::pdf
