/*
 * Ties cross-references, their targets and the registry that holds both to JSON objects. Each
 * function returns one shared descriptor, built on its first call, and the quoted keys in it are
 * the stored format.
 */
#include "vmr/core/cross_reference_json.hpp"

namespace vmr::core {

using json::defaulted;
using json::required;

const json::RecordDescriptor<ReferenceTarget>& reference_target_descriptor() {
  using R = ReferenceTarget;
  static const json::RecordDescriptor<R> d("struct ReferenceTarget",
                                           {
                                               required<&R::key>("key"),
                                               required<&R::anchor>("anchor"),
                                               defaulted<&R::label>("label").omit_when_absent(),
                                           });
  return d;
}

const json::RecordDescriptor<CrossReferenceNode>& cross_reference_node_descriptor() {
  using R = CrossReferenceNode;
  // A reference must bring its fallback_text, while cached_resolved_text is defaulted and may be
  // missing, so code that reads a reference cannot count on the cached text being there.
  static const json::RecordDescriptor<R> d(
      "struct CrossReferenceNode",
      {
          required<&R::id>("id"),
          required<&R::source_anchor>("source_anchor"),
          required<&R::target_key>("target_key"),
          required<&R::kind>("kind"),
          required<&R::fallback_text>("fallback_text"),
          defaulted<&R::cached_resolved_text>("cached_resolved_text").omit_when_absent(),
      });
  return d;
}

const json::RecordDescriptor<CrossReferenceRegistry>& cross_reference_registry_descriptor() {
  using R = CrossReferenceRegistry;
  // Both collections are required, so a registry has to name them even when they are empty.
  // Nothing here checks that the target_key of a reference occurs among the targets.
  static const json::RecordDescriptor<R> d("struct CrossReferenceRegistry",
                                           {
                                               required<&R::targets>("targets"),
                                               required<&R::references>("references"),
                                           });
  return d;
}

}  // namespace vmr::core
