/*
 * Ties each anchor struct to its JSON form through types alone. A descriptor function hands out a
 * record table by const reference, RecordOf takes that function's address to form a reader type,
 * and the DefaultReader specialisations lead generic JSON code from a value type to its reader.
 */
#pragma once
// The record tables of text anchors, anchor definitions, commentary links and
// the multi-flow anchor map.
#include "vmr/core/anchors.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

const json::RecordDescriptor<TextAnchor>& text_anchor_descriptor();
const json::RecordDescriptor<AnchorDefinition>& anchor_definition_descriptor();
const json::RecordDescriptor<CommentaryLink>& commentary_link_descriptor();
const json::RecordDescriptor<MultiFlowAnchorMap>& multi_flow_anchor_map_descriptor();

using TextAnchorReader = json::RecordOf<TextAnchor, &text_anchor_descriptor>;
using AnchorDefinitionReader = json::RecordOf<AnchorDefinition, &anchor_definition_descriptor>;
using CommentaryLinkReader = json::RecordOf<CommentaryLink, &commentary_link_descriptor>;
using MultiFlowAnchorMapReader =
    json::RecordOf<MultiFlowAnchorMap, &multi_flow_anchor_map_descriptor>;

}  // namespace vmr::core

// Has to be declared before anything instantiates DefaultReader for TextAnchor, since C++ does not
// allow a specialisation after that point. The same holds for the three below.
template <>
struct vmr::json::DefaultReader<vmr::core::TextAnchor> {
  using type = vmr::core::TextAnchorReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::AnchorDefinition> {
  using type = vmr::core::AnchorDefinitionReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::CommentaryLink> {
  using type = vmr::core::CommentaryLinkReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::MultiFlowAnchorMap> {
  using type = vmr::core::MultiFlowAnchorMapReader;
};
