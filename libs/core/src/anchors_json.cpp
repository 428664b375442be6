/*
 * Ties the anchor types to their JSON objects, one record descriptor for each type. A descriptor
 * is a function-local static, built on the first call, so callers share one object and may hold
 * the reference while the program runs. The quoted keys are the stored format: a member can be
 * renamed freely, but a changed key no longer matches documents already written.
 */
#include "vmr/core/anchors_json.hpp"

namespace vmr::core {

using json::defaulted;
using json::required;

const json::RecordDescriptor<TextAnchor>& text_anchor_descriptor() {
  using R = TextAnchor;
  static const json::RecordDescriptor<R> d("struct TextAnchor",
                                           {
                                               required<&R::node_id>("node_id"),
                                               required<&R::offset_key>("offset_key"),
                                               required<&R::bias>("bias"),
                                           });
  return d;
}

const json::RecordDescriptor<AnchorDefinition>& anchor_definition_descriptor() {
  using R = AnchorDefinition;
  // Four entries are required. The label alone is defaulted, and omit_when_absent applies to it.
  static const json::RecordDescriptor<R> d("struct AnchorDefinition",
                                           {
                                               required<&R::id>("id"),
                                               required<&R::primary_flow_id>("primary_flow_id"),
                                               required<&R::primary_node_id>("primary_node_id"),
                                               required<&R::primary_anchor>("primary_anchor"),
                                               defaulted<&R::label>("label").omit_when_absent(),
                                           });
  return d;
}

const json::RecordDescriptor<CommentaryLink>& commentary_link_descriptor() {
  using R = CommentaryLink;
  // Unlike the label above, priority is defaulted without omit_when_absent. The value matters
  // after reading: insert_commentary_link sorts the links of an anchor by it, lowest first.
  static const json::RecordDescriptor<R> d(
      "struct CommentaryLink", {
                                   required<&R::commentary_flow_id>("commentary_flow_id"),
                                   required<&R::commentary_node_id>("commentary_node_id"),
                                   required<&R::anchor_id>("anchor_id"),
                                   defaulted<&R::priority>("priority"),
                               });
  return d;
}

const json::RecordDescriptor<MultiFlowAnchorMap>& multi_flow_anchor_map_descriptor() {
  using R = MultiFlowAnchorMap;
  // The four maps overlap, yet each is required and none is derived from another here, so input
  // has to supply them in agreement.
  static const json::RecordDescriptor<R> d(
      "struct MultiFlowAnchorMap",
      {
          required<&R::anchors>("anchors"),
          required<&R::primary_node_to_anchors>("primary_node_to_anchors"),
          required<&R::anchor_to_commentaries>("anchor_to_commentaries"),
          required<&R::commentary_to_anchor>("commentary_to_anchor"),
      });
  return d;
}

}  // namespace vmr::core
