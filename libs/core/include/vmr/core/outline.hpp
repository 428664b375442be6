/*
 * Holds a table of contents by value: the outline owns its root nodes and each node owns its
 * children, so copying or comparing an outline walks the whole tree.
 */
#pragma once
// The outline (table of contents) tree.
#include <optional>
#include <string>
#include <vector>

#include "vmr/core/anchors.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/numbering.hpp"
#include "vmr/core/paragraph.hpp"

namespace vmr::core {

struct DocumentHierarchyNode {
  Ulid id;             // required
  HeadingLevel level;  // required
  std::string title;   // required
  std::optional<std::string> number_label;
  std::optional<NumberingScheme> numbering_scheme;
  std::optional<NumberingScope> numbering_scope;
  std::optional<Ulid> section_id;
  std::optional<TextAnchor> start_anchor;
  std::optional<Ulid> target_paragraph_id;
  // std::vector may be declared while its element type is still incomplete, which lets a node hold
  // nodes by value. Copying, comparing and destroying recurse once for each level of nesting.
  std::vector<DocumentHierarchyNode> children;
  friend bool operator==(const DocumentHierarchyNode&, const DocumentHierarchyNode&) = default;
};

struct DocumentOutline {
  std::vector<DocumentHierarchyNode> root_nodes;
  friend bool operator==(const DocumentOutline&, const DocumentOutline&) = default;
};

}  // namespace vmr::core
