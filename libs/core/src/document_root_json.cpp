/*
 * Declares how the document root, its metadata and its sections map to JSON members, with one
 * record descriptor for each type. An entry ties a JSON key to a member and says whether the key
 * is required or may be missing, and whether an absent or empty value is left out on writing. The
 * root's keys also decide, in document_root_read.cpp, whether some JSON looks like a document
 * root.
 */
#include "vmr/core/document_root_json.hpp"

#include "vmr/core/parallel_list_reader.hpp"

namespace vmr::core {

using json::defaulted;
using json::required;

const json::RecordDescriptor<DocumentMetadata>& document_metadata_descriptor() {
  using R = DocumentMetadata;
  // A function-local static is built on the first call, under the language's thread-safe
  // initialisation, so other static objects can use it without depending on initialisation order.
  static const json::RecordDescriptor<R> d(
      "struct DocumentMetadata",
      {
          required<&R::title>("title"),
          required<&R::author>("author"),
          required<&R::progression>("progression"),
          required<&R::primary_language>("primary_language"),
          required<&R::schema_version>("schema_version"),
          defaulted<&R::document_settings>("document_settings").omit_when_absent(),
      });
  return d;
}

// Entries with omit_when_absent drop out of the output when unset. The anchors, the page break
// settings, column_distribution and draw_column_rule are defaulted too but carry no omission rule,
// so a missing key is tolerated on reading without the member being dropped on writing.
const json::RecordDescriptor<SectionNode>& section_node_descriptor() {
  using R = SectionNode;
  static const json::RecordDescriptor<R> d(
      "struct SectionNode",
      {
          required<&R::id>("id"),
          required<&R::name>("name"),
          required<&R::page_style>("page_style"),
          required<&R::flows>("flows"),
          defaulted<&R::layout_kind>("layout_kind").omit_when_absent(),
          defaulted<&R::column_proportions>("column_proportions").omit_when_absent(),
          defaulted<&R::expansion_flow_id>("expansion_flow_id").omit_when_absent(),
          defaulted<&R::anchors>("anchors"),
          defaulted<&R::start_on_odd_page>("start_on_odd_page"),
          defaulted<&R::page_break_mode>("page_break_mode"),
          defaulted<&R::column_count>("column_count").omit_when_absent(),
          defaulted<&R::column_gutter_pt>("column_gutter_pt").omit_when_absent(),
          defaulted<&R::column_distribution>("column_distribution"),
          defaulted<&R::draw_column_rule>("draw_column_rule"),
      });
  return d;
}

const json::RecordDescriptor<DocumentRoot>& document_root_descriptor() {
  using R = DocumentRoot;
  // Sections name SectionListReader explicitly in place of the reader their type would select. The
  // two lists, footnote_apparatuses and grep_rules, are omitted by emptiness, the other optional
  // members by absence. A key added here also becomes one that marks a JSON object as a document
  // root.
  static const json::RecordDescriptor<R> d(
      "struct DocumentRoot",
      {
          required<&R::id>("id"),
          required<&R::metadata>("metadata"),
          required<&R::paragraph_styles>("paragraph_styles"),
          required<&R::character_styles>("character_styles"),
          required<&R::sections, SectionListReader>("sections"),
          defaulted<&R::outline>("outline").omit_when_absent(),
          defaulted<&R::cross_references>("cross_references").omit_when_absent(),
          defaulted<&R::running_header>("running_header").omit_when_absent(),
          defaulted<&R::footnote_apparatus>("footnote_apparatus").omit_when_absent(),
          defaulted<&R::footnote_apparatuses>("footnote_apparatuses").omit_when_empty(),
          defaulted<&R::grep_rules>("grep_rules").omit_when_empty(),
          defaulted<&R::dependency_tracker>("dependency_tracker").omit_when_absent(),
          defaulted<&R::multi_flow_anchors>("multi_flow_anchors").omit_when_absent(),
      });
  return d;
}

}  // namespace vmr::core
