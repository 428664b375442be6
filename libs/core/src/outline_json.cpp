/*
 * Describes to the JSON layer how outline nodes and the outline holding them map to object keys.
 * Each function builds its descriptor once, as a function-local static on first use, and returns a
 * reference that stays good until the program's statics are destroyed.
 */
#include "vmr/core/outline_json.hpp"

namespace vmr::core {

using json::defaulted;
using json::required;

const json::RecordDescriptor<DocumentHierarchyNode>& hierarchy_node_descriptor() {
  using R = DocumentHierarchyNode;
  // A node must bring id, level and title. children has no omit rule, unlike the optional keys
  // above it, so a leaf is not marked for leaving it out.
  static const json::RecordDescriptor<R> d(
      "struct DocumentHierarchyNode",
      {
          required<&R::id>("id"),
          required<&R::level>("level"),
          required<&R::title>("title"),
          defaulted<&R::number_label>("number_label").omit_when_absent(),
          defaulted<&R::numbering_scheme>("numbering_scheme").omit_when_absent(),
          defaulted<&R::numbering_scope>("numbering_scope").omit_when_absent(),
          defaulted<&R::section_id>("section_id").omit_when_absent(),
          defaulted<&R::start_anchor>("start_anchor").omit_when_absent(),
          defaulted<&R::target_paragraph_id>("target_paragraph_id").omit_when_absent(),
          defaulted<&R::children>("children"),
      });
  return d;
}

const json::RecordDescriptor<DocumentOutline>& outline_descriptor() {
  using R = DocumentOutline;
  static const json::RecordDescriptor<R> d("struct DocumentOutline",
                                           {
                                               defaulted<&R::root_nodes>("root_nodes"),
                                           });
  return d;
}

}  // namespace vmr::core
