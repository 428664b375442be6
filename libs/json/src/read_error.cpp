/*
 * Renders a read error as text, adding line and column only when known.
 */
#include "vmr/json/read_error.hpp"

#include <fmt/format.h>

namespace vmr::json {

std::string JsonReadError::display() const {
  if (!has_position()) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace vmr::json
