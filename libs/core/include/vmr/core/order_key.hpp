#pragma once
// Order keys: texts that sort by code point, so that a key strictly between
// any two keys can be made without renumbering the neighbours.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/document_error.hpp"

namespace vmr::core {

using OrderKey = std::string;

// A key strictly after `lower` and strictly before `upper` (each optional);
// "m" when neither is given. Fails with InvalidRange when lower >= upper or
// when no key fits below `upper`.
DocResult<OrderKey> order_key_between(const std::optional<OrderKey>& lower,
                                      const std::optional<OrderKey>& upper);

// The text's scalar values (invalid bytes become U+FFFD).
std::vector<char32_t> collect_chars(std::string_view text);

}  // namespace vmr::core
