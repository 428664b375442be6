/*
 * Supplies the wording of storage errors and converts them to engine errors. The conversion folds
 * every storage kind into kStorage, so afterwards the cause survives only in the text.
 */
#include "vmr/engine/storage_error.hpp"

#include <fmt/format.h>

namespace vmr::engine {

// Each text ends ready for a detail to follow, which is why the version mismatch stops at
// "expected ".
std::string_view error_text(StorageErrorKind kind) {
  switch (kind) {
    case StorageErrorKind::kIo:
      return "I/O error: ";
    case StorageErrorKind::kSerialization:
      return "Serialization error: ";
    case StorageErrorKind::kZip:
      return "Zip error: ";
    case StorageErrorKind::kDatabase:
      return "Database error: ";
    case StorageErrorKind::kSchemaVersionMismatch:
      return "Schema version mismatch: expected ";
    case StorageErrorKind::kPackageCorrupted:
      return "Package corrupted or missing required file: ";
    case StorageErrorKind::kAtomicSave:
      return "Atomic save failed: ";
    case StorageErrorKind::kDocumentModel:
      return "Document model error: ";
  }
  return "";
}

StorageError schema_version_mismatch(std::string_view expected, std::string_view found) {
  // With "x.y.z format" and "1.2" the detail reads "x.y.z format, found 1.2".
  return {StorageErrorKind::kSchemaVersionMismatch, fmt::format("{}, found {}", expected, found)};
}

EngineError to_engine_error(const StorageError& error) {
  return {EngineErrorKind::kStorage, error.display()};
}

}  // namespace vmr::engine
