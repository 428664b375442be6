/*
 * Writes a font analysis as JSON, either to a writer or as a value tree, and describes the
 * record's fields. Both write functions go through FontAnalysisReader, so the two forms follow the
 * same rules.
 */
#include "vmr/typeset/fonts/font_analysis_json.hpp"

#include "vmr/json/tree_writer.hpp"

namespace vmr::typeset {

using json::optional;
using json::required;

const json::RecordDescriptor<FontAnalysis>& font_analysis_descriptor() {
  using R = FontAnalysis;
  // Built once, on the first call, and returned by reference. Each entry ties a member to its JSON
  // key, so renaming a member leaves the key as it is. postscript_name is the one optional field,
  // as a font may carry no such name.
  static const json::RecordDescriptor<R> d(
      "struct FontAnalysis", {
                                 required<&R::family_name>("family_name"),
                                 optional<&R::postscript_name>("postscript_name").null_when_absent(),
                                 required<&R::weight>("weight"),
                                 required<&R::is_bold>("is_bold"),
                                 required<&R::is_italic>("is_italic"),
                                 required<&R::glyph_count>("glyph_count"),
                                 required<&R::units_per_em>("units_per_em"),
                                 required<&R::fs_type>("fs_type"),
                                 required<&R::embedding_permission>("embedding_permission"),
                                 required<&R::is_embeddable>("is_embeddable"),
                                 required<&R::has_hebrew_letters>("has_hebrew_letters"),
                                 required<&R::hebrew_coverage_pct>("hebrew_coverage_pct"),
                                 required<&R::niqqud_coverage_pct>("niqqud_coverage_pct"),
                                 required<&R::taamim_coverage_pct>("taamim_coverage_pct"),
                             });
  return d;
}

// The writer's status is handed back for the caller to check.
json::WriteStatus write_font_analysis(json::Writer& w, const FontAnalysis& analysis) {
  return FontAnalysisReader::write(w, analysis);
}

nlohmann::json font_analysis_to_value(const FontAnalysis& analysis) {
  // A value tree takes every number, so the record always writes.
  return json::write_tree<FontAnalysisReader>(analysis).value_or(nullptr);
}

}  // namespace vmr::typeset
