#pragma once
// The JSON object of a font's check record, keys in field order.
#include "vmr/json/writer.hpp"
#include "vmr/typeset/font_analysis.hpp"

namespace vmr::typeset {

void write_font_analysis(json::Writer& writer, const FontAnalysis& analysis);

}  // namespace vmr::typeset
