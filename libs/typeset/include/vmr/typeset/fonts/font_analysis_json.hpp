#pragma once
// The JSON object of a font's check record, keys in field order; as the
// value of a font command's answer, keys in byte order.
#include <nlohmann/json.hpp>

#include "vmr/json/writer.hpp"
#include "vmr/typeset/fonts/font_analysis.hpp"

namespace vmr::typeset {

void write_font_analysis(json::Writer& writer, const FontAnalysis& analysis);
nlohmann::json font_analysis_to_value(const FontAnalysis& analysis);

}  // namespace vmr::typeset
