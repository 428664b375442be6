// The document root with its metadata, sections, page furniture, outline,
// references, anchors and page bookkeeping.
#include "document_json_support.hpp"
#include "vmr/core/document_json.hpp"

namespace vmr::core {

WriteStatus write_json(Writer& w, const DocumentMetadata& m) {
  return RecordWriter(w)
      .field("title", m.title)
      .field("author", m.author)
      .field("progression", m.progression)
      .field("primary_language", m.primary_language)
      .field("schema_version", m.schema_version)
      .field_if_set("document_settings", m.document_settings)
      .end();
}

WriteStatus write_json(Writer& w, const TextAnchor& a) {
  return RecordWriter(w).field("node_id", a.node_id).field("offset_key", a.offset_key).field("bias", a.bias).end();
}

WriteStatus write_json(Writer& w, const AnchorDefinition& a) {
  return RecordWriter(w)
      .field("id", a.id)
      .field("primary_flow_id", a.primary_flow_id)
      .field("primary_node_id", a.primary_node_id)
      .field("primary_anchor", a.primary_anchor)
      .field_if_set("label", a.label)
      .end();
}

WriteStatus write_json(Writer& w, const CommentaryLink& link) {
  return RecordWriter(w)
      .field("commentary_flow_id", link.commentary_flow_id)
      .field("commentary_node_id", link.commentary_node_id)
      .field("anchor_id", link.anchor_id)
      .field("priority", link.priority)
      .end();
}

WriteStatus write_json(Writer& w, const MultiFlowAnchorMap& m) {
  return RecordWriter(w)
      .field("anchors", m.anchors)
      .field("primary_node_to_anchors", m.primary_node_to_anchors)
      .field("anchor_to_commentaries", m.anchor_to_commentaries)
      .field("commentary_to_anchor", m.commentary_to_anchor)
      .end();
}

WriteStatus write_json(Writer& w, const SectionNode& s) {
  return RecordWriter(w)
      .field("id", s.id)
      .field("name", s.name)
      .field("page_style", s.page_style)
      .field("flows", s.flows)
      .field_if_set("layout_kind", s.layout_kind)
      .field_if_set("column_proportions", s.column_proportions)
      .field_if_set("expansion_flow_id", s.expansion_flow_id)
      .field("anchors", s.anchors)
      .field("start_on_odd_page", s.start_on_odd_page)
      .field("page_break_mode", s.page_break_mode)
      .field_if_set("column_count", s.column_count)
      .field_if_set("column_gutter_pt", s.column_gutter_pt)
      .field("column_distribution", s.column_distribution)
      .field("draw_column_rule", s.draw_column_rule)
      .end();
}

WriteStatus write_json(Writer& w, const FootnoteApparatusConfig& a) {
  return RecordWriter(w)
      .field("id", a.id)
      .field_if_set("title", a.title)
      .field_if_set("flow_id", a.flow_id)
      .field("columns", a.columns)
      .field("column_gap_pt", a.column_gap_pt)
      .field_if_set("style_id", a.style_id)
      .field_if_set("marker_prefix", a.marker_prefix)
      .field_if_set("marker_suffix", a.marker_suffix)
      .field("numbering_scheme", a.numbering_scheme)
      .field("scope", a.scope)
      .field("continuous_numbering", a.continuous_numbering)
      .field("separator_rule_width_pt", a.separator_rule_width_pt)
      .field("separator_length_ratio", a.separator_length_ratio)
      .field("space_above_pt", a.space_above_pt)
      .field("max_band_height_ratio", a.max_band_height_ratio)
      .field_if_set("font_family", a.font_family)
      .field_if_set("font_size_pt", a.font_size_pt)
      .field_if_set("line_height_pt", a.line_height_pt)
      .end();
}

WriteStatus write_json(Writer& w, const RunningHeaderConfig& h) {
  return RecordWriter(w)
      .field("recto_rule", h.recto_rule)
      .field("verso_rule", h.verso_rule)
      .field("recto_folio", h.recto_folio)
      .field("verso_folio", h.verso_folio)
      .field("numbering_scheme", h.numbering_scheme)
      .field("style_id", h.style_id)
      .field("suppress_on_first_page_of_section", h.suppress_on_first_page_of_section)
      .field("height_pt", h.height_pt)
      .end();
}

WriteStatus write_json(Writer& w, const GrepRule& r) {
  return RecordWriter(w)
      .field("id", r.id)
      .field("name", r.name)
      .field("pattern", r.pattern)
      .field_if_set("target_style_id", r.target_style_id)
      .field("format", r.format)
      .field("enabled", r.enabled)
      .field_if_set("scope_flow_id", r.scope_flow_id)
      .end();
}

WriteStatus write_json(Writer& w, const DocumentHierarchyNode& n) {
  return RecordWriter(w)
      .field("id", n.id)
      .field("level", n.level)
      .field("title", n.title)
      .field_if_set("number_label", n.number_label)
      .field_if_set("numbering_scheme", n.numbering_scheme)
      .field_if_set("numbering_scope", n.numbering_scope)
      .field_if_set("section_id", n.section_id)
      .field_if_set("start_anchor", n.start_anchor)
      .field_if_set("target_paragraph_id", n.target_paragraph_id)
      .field("children", n.children)
      .end();
}

WriteStatus write_json(Writer& w, const DocumentOutline& outline) {
  return RecordWriter(w).field("root_nodes", outline.root_nodes).end();
}

WriteStatus write_json(Writer& w, const ReferenceTarget& t) {
  return RecordWriter(w).field("key", t.key).field("anchor", t.anchor).field_if_set("label", t.label).end();
}

WriteStatus write_json(Writer& w, const CrossReferenceNode& r) {
  return RecordWriter(w)
      .field("id", r.id)
      .field("source_anchor", r.source_anchor)
      .field("target_key", r.target_key)
      .field("kind", r.kind)
      .field("fallback_text", r.fallback_text)
      .field_if_set("cached_resolved_text", r.cached_resolved_text)
      .end();
}

WriteStatus write_json(Writer& w, const CrossReferenceRegistry& r) {
  return RecordWriter(w).field("targets", r.targets).field("references", r.references).end();
}

WriteStatus write_json(Writer& w, const DocumentDependencyTracker& t) {
  return RecordWriter(w)
      .field("revision", t.revision)
      .field("node_to_pages", t.node_to_pages)
      .field("page_to_nodes", t.page_to_nodes)
      .field("anchor_to_page", t.anchor_to_page)
      .field("dirty_nodes", t.dirty_nodes)
      .field("dirty_pages", t.dirty_pages)
      .end();
}

namespace {

WriteStatus write_root(Writer& w, const DocumentRoot& d) {
  return RecordWriter(w)
      .field("id", d.id)
      .field("metadata", d.metadata)
      .field("paragraph_styles", d.paragraph_styles)
      .field("character_styles", d.character_styles)
      .field("sections", d.sections)
      .field_if_set("outline", d.outline)
      .field_if_set("cross_references", d.cross_references)
      .field_if_set("running_header", d.running_header)
      .field_if_set("footnote_apparatus", d.footnote_apparatus)
      .field_if_any("footnote_apparatuses", d.footnote_apparatuses)
      .field_if_any("grep_rules", d.grep_rules)
      .field_if_set("dependency_tracker", d.dependency_tracker)
      .field_if_set("multi_flow_anchors", d.multi_flow_anchors)
      .end();
}

}  // namespace

DocResult<void> write_document_json(std::string& out, const DocumentRoot& document) {
  const std::size_t original_size = out.size();
  json::Writer writer(out, json::Layout::kPretty);
  if (auto s = write_root(writer, document); !s) {
    out.resize(original_size);  // the caller keeps what it had
    return std::unexpected(serialization_error(s.error()));
  }
  return {};
}

}  // namespace vmr::core
