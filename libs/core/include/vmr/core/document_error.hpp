#pragma once
// The document model's error: a kind with its fixed display text, and the
// detail (an id, a flow id or a message) carried by vmr::Error.
#include <string_view>

#include "vmr/base/error.hpp"

namespace vmr::core {

enum class DocumentOpErrorKind {
  NodeNotFound,        // detail: the 26-character id
  FlowNotFound,        // detail: the flow id
  InvalidTransaction,  // detail: the message
  InvalidRange,
  UndoStackEmpty,
  RedoStackEmpty,
  SerializationError,  // detail: the reading error
};

std::string_view error_text(DocumentOpErrorKind kind);

using DocumentOpError = vmr::Error<DocumentOpErrorKind>;

template <class T>
using DocResult = vmr::Result<T, DocumentOpErrorKind>;

}  // namespace vmr::core
