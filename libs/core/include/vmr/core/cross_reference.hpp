#pragma once
// Cross-reference targets and the references in the text that point at them.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vmr/core/anchors.hpp"
#include "vmr/core/ids.hpp"

namespace vmr::core {

// What a reference shows; CustomTemplate carries the user's template text.
struct CrossReferenceKind {
  enum class Kind : std::uint8_t { PageNumber, PageGematria, SectionTitle, NumberLabel, CustomTemplate };
  Kind kind = Kind::PageNumber;
  std::string custom_template;  // CustomTemplate only
  friend bool operator==(const CrossReferenceKind&, const CrossReferenceKind&) = default;
};

struct ReferenceTarget {
  std::string key;    // required
  TextAnchor anchor;  // required
  std::optional<std::string> label;
  friend bool operator==(const ReferenceTarget&, const ReferenceTarget&) = default;
};

struct CrossReferenceNode {
  Ulid id;                    // required
  TextAnchor source_anchor;   // required
  std::string target_key;     // required
  CrossReferenceKind kind;    // required
  std::string fallback_text;  // required
  std::optional<std::string> cached_resolved_text;
  friend bool operator==(const CrossReferenceNode&, const CrossReferenceNode&) = default;
};

// Both fields are required.
struct CrossReferenceRegistry {
  std::unordered_map<std::string, ReferenceTarget> targets;
  std::vector<CrossReferenceNode> references;
  friend bool operator==(const CrossReferenceRegistry&, const CrossReferenceRegistry&) = default;
};

}  // namespace vmr::core

VMR_CORE_ENUM_NAMES(vmr::core::CrossReferenceKind::Kind, "PageNumber", "PageGematria", "SectionTitle",
                    "NumberLabel", "CustomTemplate");
