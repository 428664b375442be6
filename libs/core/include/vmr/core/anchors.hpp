#pragma once
// Places in paragraphs, and the links between commentary paragraphs and the
// anchors in the main text that they comment on.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vmr/core/enums.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/order_key.hpp"

namespace vmr::core {

// All three fields are required.
struct TextAnchor {
  Ulid node_id;
  OrderKey offset_key;
  AnchorBias bias = AnchorBias::Before;
  friend bool operator==(const TextAnchor&, const TextAnchor&) = default;
};

struct AnchorDefinition {
  std::string id;               // required
  std::string primary_flow_id;  // required
  Ulid primary_node_id;         // required
  TextAnchor primary_anchor;    // required
  std::optional<std::string> label;
  friend bool operator==(const AnchorDefinition&, const AnchorDefinition&) = default;
};

struct CommentaryLink {
  std::string commentary_flow_id;  // required
  Ulid commentary_node_id;         // required
  std::string anchor_id;           // required
  std::uint32_t priority = 0;      // lower first
  friend bool operator==(const CommentaryLink&, const CommentaryLink&) = default;
};

// Four ordered maps describing one relation (all required when read; empty
// when new). Text keys sort byte-wise, Ulid keys by value.
struct MultiFlowAnchorMap {
  std::map<std::string, AnchorDefinition> anchors;
  std::map<Ulid, std::vector<std::string>> primary_node_to_anchors;
  std::map<std::string, std::vector<CommentaryLink>> anchor_to_commentaries;
  std::map<Ulid, std::string> commentary_to_anchor;
  friend bool operator==(const MultiFlowAnchorMap&, const MultiFlowAnchorMap&) = default;
};

}  // namespace vmr::core
