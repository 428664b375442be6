/*
 * Ties the footnote apparatus and running header settings to their JSON objects. Each function
 * builds one static descriptor on its first call and returns a reference to that shared object.
 */
#include "vmr/core/apparatus_json.hpp"

namespace vmr::core {

using json::defaulted;
using json::required;

const json::RecordDescriptor<FootnoteApparatusConfig>& footnote_apparatus_descriptor() {
  using R = FootnoteApparatusConfig;
  // Required and defaulted entries are mixed, so the choice made for a field decides whether input
  // without it is still accepted. Both id and flow_id are defaulted, though
  // find_footnote_apparatus matches by these two. Of the defaulted entries, id, columns,
  // column_gap_pt and separator_length_ratio do not carry omit_when_absent.
  static const json::RecordDescriptor<R> d(
      "struct FootnoteApparatusConfig",
      {
          defaulted<&R::id>("id"),
          defaulted<&R::title>("title").omit_when_absent(),
          defaulted<&R::flow_id>("flow_id").omit_when_absent(),
          defaulted<&R::columns>("columns"),
          defaulted<&R::column_gap_pt>("column_gap_pt"),
          defaulted<&R::style_id>("style_id").omit_when_absent(),
          defaulted<&R::marker_prefix>("marker_prefix").omit_when_absent(),
          defaulted<&R::marker_suffix>("marker_suffix").omit_when_absent(),
          required<&R::numbering_scheme>("numbering_scheme"),
          required<&R::scope>("scope"),
          required<&R::continuous_numbering>("continuous_numbering"),
          required<&R::separator_rule_width_pt>("separator_rule_width_pt"),
          defaulted<&R::separator_length_ratio>("separator_length_ratio"),
          required<&R::space_above_pt>("space_above_pt"),
          required<&R::max_band_height_ratio>("max_band_height_ratio"),
          defaulted<&R::font_family>("font_family").omit_when_absent(),
          defaulted<&R::font_size_pt>("font_size_pt").omit_when_absent(),
          defaulted<&R::line_height_pt>("line_height_pt").omit_when_absent(),
      });
  return d;
}

const json::RecordDescriptor<RunningHeaderConfig>& running_header_descriptor() {
  using R = RunningHeaderConfig;
  // Each entry here is required, with no default to fall back on. A field added later as required
  // would turn away documents written before it existed.
  static const json::RecordDescriptor<R> d(
      "struct RunningHeaderConfig",
      {
          required<&R::recto_rule>("recto_rule"),
          required<&R::verso_rule>("verso_rule"),
          required<&R::recto_folio>("recto_folio"),
          required<&R::verso_folio>("verso_folio"),
          required<&R::numbering_scheme>("numbering_scheme"),
          required<&R::style_id>("style_id"),
          required<&R::suppress_on_first_page_of_section>("suppress_on_first_page_of_section"),
          required<&R::height_pt>("height_pt"),
      });
  return d;
}

}  // namespace vmr::core
