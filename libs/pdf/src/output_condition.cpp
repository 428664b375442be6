/*
 * Maps a print condition's name, as free text, to an OutputCondition, and words a description from
 * a condition. Parsing reports no failure: a name missing from the table, like empty text, gives
 * Fogra39.
 */
#include "vmr/pdf/output_condition.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

#include "vmr/base/white_space.hpp"

namespace vmr::pdf {
namespace {

struct Key {
  std::string_view text;
  OutputCondition condition;
};

// Keys must be in lower case, because the input is lowered before an exact comparison. Inner
// spaces are kept, so "ISO-Coated-v2" matches but "ISO Coated v2" does not.
constexpr Key kKeys[] = {
    {"fogra51", OutputCondition::Fogra51},
    {"psocoatedv3", OutputCondition::Fogra51},
    {"pso_coated_v3", OutputCondition::Fogra51},
    {"isocoatedv2", OutputCondition::IsoCoatedV2},
    {"iso-coated-v2", OutputCondition::IsoCoatedV2},
    {"iso_coated_v2", OutputCondition::IsoCoatedV2},
    {"gracol", OutputCondition::Gracol2013},
    {"gracol2013", OutputCondition::Gracol2013},
    {"gracol_2013", OutputCondition::Gracol2013},
    {"swop", OutputCondition::SwopV2},
    {"swop2006", OutputCondition::SwopV2},
    {"us_web_coated_swop", OutputCondition::SwopV2},
};

}  // namespace

std::string approximation_text(OutputCondition condition) {
  std::string out = "Velmora approximation of ";
  out += condition_info(condition).name;
  return out;
}

OutputCondition parse_output_condition(std::string_view text) {
  const std::string_view trimmed = utf8::trim_white_space(text);
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lower;
  unicode.toUTF8String(lower);
  for (const Key& key : kKeys)
    if (lower == key.text) return key.condition;
  return OutputCondition::Fogra39;
}

}  // namespace vmr::pdf
