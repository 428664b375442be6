/*
 * Wraps a JSON read error's display text as a document SerializationError.
 */
#include "vmr/core/json_road.hpp"

namespace vmr::core {

DocumentOpError serialization_error(const json::JsonReadError& error) {
  return DocumentOpError{DocumentOpErrorKind::SerializationError, error.display()};
}

}  // namespace vmr::core
