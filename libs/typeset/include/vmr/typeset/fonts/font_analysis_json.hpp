#pragma once
// The record table of a font's check record: its JSON keys are the field
// names, in field order as text, in byte order as the value of a font
// command's answer; a missing PostScript name is null, the embedding
// permission its variant's name.
#include <nlohmann/json.hpp>

#include "vmr/core/enum_json.hpp"
#include "vmr/core/enum_names.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/typeset/fonts/font_analysis.hpp"

VMR_CORE_ENUM_NAMES(vmr::typeset::EmbeddingPermission, "Installable", "Editable",
                    "PreviewAndPrint", "Restricted", "BitmapOnly");

namespace vmr::typeset {

const json::RecordDescriptor<FontAnalysis>& font_analysis_descriptor();
using FontAnalysisReader = json::RecordOf<FontAnalysis, &font_analysis_descriptor>;

// The record as text in the writer's layout. A coverage that is not finite
// cannot be written as text (a value tree holds null).
json::WriteStatus write_font_analysis(json::Writer& writer, const FontAnalysis& analysis);
nlohmann::json font_analysis_to_value(const FontAnalysis& analysis);

}  // namespace vmr::typeset

template <>
struct vmr::json::DefaultReader<vmr::typeset::EmbeddingPermission> {
  using type = vmr::core::EnumReader<vmr::typeset::EmbeddingPermission>;
};
template <>
struct vmr::json::DefaultReader<vmr::typeset::FontAnalysis> {
  using type = vmr::typeset::FontAnalysisReader;
};
