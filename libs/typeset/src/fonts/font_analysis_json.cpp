#include "vmr/typeset/fonts/font_analysis_json.hpp"

namespace vmr::typeset {

void write_font_analysis(json::Writer& w, const FontAnalysis& a) {
  w.begin_object();
  w.key("family_name");
  w.string_value(a.family_name);
  w.key("postscript_name");
  if (a.postscript_name)
    w.string_value(*a.postscript_name);
  else
    w.null_value();
  w.key("weight");
  w.uint_value(a.weight);
  w.key("is_bold");
  w.bool_value(a.is_bold);
  w.key("is_italic");
  w.bool_value(a.is_italic);
  w.key("glyph_count");
  w.uint_value(a.glyph_count);
  w.key("units_per_em");
  w.uint_value(a.units_per_em);
  w.key("fs_type");
  w.uint_value(a.fs_type);
  w.key("embedding_permission");
  w.string_value(embedding_permission_name(a.embedding_permission));
  w.key("is_embeddable");
  w.bool_value(a.is_embeddable);
  w.key("has_hebrew_letters");
  w.bool_value(a.has_hebrew_letters);
  w.key("hebrew_coverage_pct");
  w.f32_value(a.hebrew_coverage_pct);
  w.key("niqqud_coverage_pct");
  w.f32_value(a.niqqud_coverage_pct);
  w.key("taamim_coverage_pct");
  w.f32_value(a.taamim_coverage_pct);
  w.end_object();
}

nlohmann::json font_analysis_to_value(const FontAnalysis& analysis) {
  nlohmann::json value;
  json::Writer w(value);
  write_font_analysis(w, analysis);
  return value;
}

}  // namespace vmr::typeset
