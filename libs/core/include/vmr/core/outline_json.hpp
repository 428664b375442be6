/*
 * Ties both outline types to JSON: the address of a descriptor function is a template argument of
 * RecordOf, and DefaultReader then maps the type to that reader.
 */
#pragma once
// The record tables of the outline tree.
#include "vmr/core/anchors_json.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/numbering_json.hpp"
#include "vmr/core/outline.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

// The reader alias needs only this declaration, so a node's table can refer to the node's own
// reader for children.
const json::RecordDescriptor<DocumentHierarchyNode>& hierarchy_node_descriptor();
const json::RecordDescriptor<DocumentOutline>& outline_descriptor();

using HierarchyNodeReader = json::RecordOf<DocumentHierarchyNode, &hierarchy_node_descriptor>;
using OutlineReader = json::RecordOf<DocumentOutline, &outline_descriptor>;

}  // namespace vmr::core

template <>
struct vmr::json::DefaultReader<vmr::core::DocumentHierarchyNode> {
  using type = vmr::core::HierarchyNodeReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::DocumentOutline> {
  using type = vmr::core::OutlineReader;
};
