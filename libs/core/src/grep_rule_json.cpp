/*
 * Ties the members of a GrepRule to their JSON keys in one descriptor, built on the first call and
 * shared by later ones; the two optional ids are left out when absent.
 */
#include "vmr/core/grep_rule_json.hpp"

namespace vmr::core {

const json::RecordDescriptor<GrepRule>& grep_rule_descriptor() {
  using R = GrepRule;
  static const json::RecordDescriptor<R> d(
      "struct GrepRule",
      {
          json::required<&R::id>("id"),
          json::required<&R::name>("name"),
          json::required<&R::pattern>("pattern"),
          json::defaulted<&R::target_style_id>("target_style_id").omit_when_absent(),
          json::defaulted<&R::format>("format"),
          json::defaulted<&R::enabled>("enabled"),
          json::defaulted<&R::scope_flow_id>("scope_flow_id").omit_when_absent(),
      });
  return d;
}

}  // namespace vmr::core
