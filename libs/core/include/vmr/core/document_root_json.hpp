/*
 * Declares one table function for each record and passes its address to RecordOf as a template
 * argument, so each reader type is bound to its table at compile time. The DefaultReader
 * specialisations then let a field or list element of these types find its reader without naming
 * it.
 */
#pragma once
// The record tables of the document root, its metadata and its sections.
#include "vmr/core/anchors_json.hpp"
#include "vmr/core/apparatus_json.hpp"
#include "vmr/core/cross_reference_json.hpp"
#include "vmr/core/dependency_tracker_json.hpp"
#include "vmr/core/document.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/grep_rule_json.hpp"
#include "vmr/core/outline_json.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/core/styles_json.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

const json::RecordDescriptor<DocumentMetadata>& document_metadata_descriptor();
const json::RecordDescriptor<SectionNode>& section_node_descriptor();
const json::RecordDescriptor<DocumentRoot>& document_root_descriptor();

using DocumentMetadataReader = json::RecordOf<DocumentMetadata, &document_metadata_descriptor>;
using SectionNodeReader = json::RecordOf<SectionNode, &section_node_descriptor>;
using DocumentRootReader = json::RecordOf<DocumentRoot, &document_root_descriptor>;

}  // namespace vmr::core

// A specialisation must be declared before the first use that would instantiate DefaultReader for
// its type, and it cannot be written inside vmr::core, which does not enclose vmr::json.
template <>
struct vmr::json::DefaultReader<vmr::core::DocumentMetadata> {
  using type = vmr::core::DocumentMetadataReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::SectionNode> {
  using type = vmr::core::SectionNodeReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::DocumentRoot> {
  using type = vmr::core::DocumentRootReader;
};
