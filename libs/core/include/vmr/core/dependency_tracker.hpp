#pragma once
// Which paragraphs and anchors landed on which pages, and what is out of date.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "vmr/core/ids.hpp"

namespace vmr::core {

using PageNumber = std::uint64_t;

// All six fields are required.
struct DocumentDependencyTracker {
  std::uint64_t revision = 0;
  std::unordered_map<Ulid, std::set<PageNumber>> node_to_pages;
  std::unordered_map<PageNumber, std::set<Ulid>> page_to_nodes;
  std::unordered_map<std::string, PageNumber> anchor_to_page;
  std::unordered_set<Ulid> dirty_nodes;
  std::set<PageNumber> dirty_pages;
  friend bool operator==(const DocumentDependencyTracker&, const DocumentDependencyTracker&) = default;
};

}  // namespace vmr::core
