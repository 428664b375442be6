/*
 * Builds on the anchor readers, since a target and a reference each hold a TextAnchor and the
 * registry holds both of those in turn. Including anchors_json.hpp puts the anchor's DefaultReader
 * specialisation in view before the ones here, which pair each type with a reader formed from its
 * descriptor function.
 */
#pragma once
// The record tables of cross-reference targets, references and their registry.
#include "vmr/core/anchors_json.hpp"
#include "vmr/core/cross_reference.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

const json::RecordDescriptor<ReferenceTarget>& reference_target_descriptor();
const json::RecordDescriptor<CrossReferenceNode>& cross_reference_node_descriptor();
// Targets sit in a hash map and references in a vector, so only the references have an order that
// can be relied on.
const json::RecordDescriptor<CrossReferenceRegistry>& cross_reference_registry_descriptor();

using ReferenceTargetReader = json::RecordOf<ReferenceTarget, &reference_target_descriptor>;
using CrossReferenceNodeReader =
    json::RecordOf<CrossReferenceNode, &cross_reference_node_descriptor>;
using CrossReferenceRegistryReader =
    json::RecordOf<CrossReferenceRegistry, &cross_reference_registry_descriptor>;

}  // namespace vmr::core

template <>
struct vmr::json::DefaultReader<vmr::core::ReferenceTarget> {
  using type = vmr::core::ReferenceTargetReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::CrossReferenceNode> {
  using type = vmr::core::CrossReferenceNodeReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::CrossReferenceRegistry> {
  using type = vmr::core::CrossReferenceRegistryReader;
};
