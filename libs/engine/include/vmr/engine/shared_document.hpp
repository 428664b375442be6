#pragma once
// A document shared read-only between the session, its caches and running
// exports: replacing the session's document never changes what they read.
#include <memory>

#include "vmr/core/document.hpp"

namespace vmr::engine {

using SharedDocument = std::shared_ptr<const core::DocumentRoot>;

inline SharedDocument new_shared_document(core::DocumentRoot document) {
  return std::make_shared<const core::DocumentRoot>(std::move(document));
}

}  // namespace vmr::engine
