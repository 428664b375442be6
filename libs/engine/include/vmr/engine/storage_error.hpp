#pragma once
// The error of the project package store (reading, migrating and writing
// packages). Each kind displays as its fixed text followed by the detail; a
// schema mismatch keeps its two versions in the detail, already joined.
#include <cstdint>
#include <string>
#include <string_view>

#include "vmr/base/error.hpp"
#include "vmr/engine/engine_error.hpp"

namespace vmr::engine {

enum class StorageErrorKind : std::uint8_t {
  kIo,
  kSerialization,
  kZip,
  kDatabase,
  kSchemaVersionMismatch,
  kPackageCorrupted,
  kAtomicSave,
  kDocumentModel
};

std::string_view error_text(StorageErrorKind kind);

using StorageError = Error<StorageErrorKind>;
template <class T>
using StorageResult = Result<T, StorageErrorKind>;

// "Schema version mismatch: expected EXPECTED, found FOUND".
StorageError schema_version_mismatch(std::string_view expected, std::string_view found);

// A package failure as the service shows it: kStorage carrying the whole
// display text of the storage error.
EngineError to_engine_error(const StorageError& error);

}  // namespace vmr::engine
