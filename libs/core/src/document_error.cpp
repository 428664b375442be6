/*
 * Maps a document error kind to the fixed text that opens its message. Texts ending in a colon and
 * a space leave room for a detail to follow; the range and stack texts read as complete sentences
 * without one.
 */
#include "vmr/core/document_error.hpp"

namespace vmr::core {

std::string_view error_text(DocumentOpErrorKind kind) {
  switch (kind) {
    case DocumentOpErrorKind::NodeNotFound: return "Node not found: ";
    case DocumentOpErrorKind::FlowNotFound: return "Flow not found: ";
    case DocumentOpErrorKind::InvalidTransaction: return "Invalid transaction: ";
    case DocumentOpErrorKind::InvalidRange: return "Invalid range: start anchor is after end anchor";
    case DocumentOpErrorKind::UndoStackEmpty: return "Undo stack empty";
    case DocumentOpErrorKind::RedoStackEmpty: return "Redo stack empty";
    case DocumentOpErrorKind::SerializationError: return "Serialization error: ";
  }
  // Reached when kind holds a value that matches none of the cases, as the switch has no default.
  return "Unknown document error: ";
}

}  // namespace vmr::core
