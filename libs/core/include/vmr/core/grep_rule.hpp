#pragma once
// A pattern rule that gives each match of a regular expression a character format.
#include <optional>
#include <string>

#include "vmr/core/paragraph.hpp"

namespace vmr::core {

struct GrepRule {
  std::string id;       // required
  std::string name;     // required
  std::string pattern;  // required
  std::optional<std::string> target_style_id;
  CharacterFormat format;  // every field absent by default
  bool enabled = true;
  std::optional<std::string> scope_flow_id;  // absent, empty or "all": every flow
  friend bool operator==(const GrepRule&, const GrepRule&) = default;
};

}  // namespace vmr::core
