/*
 * Checks the text that storage errors display and that it survives the conversion to an engine
 * error. One test walks a table of kinds whose text is a prefix followed by the detail. The other
 * builds a schema mismatch, whose two versions stand inside the sentence, and passes it through
 * to_engine_error, which keeps that sentence and puts its own prefix in front.
 */
#include <gtest/gtest.h>

#include "vmr/engine/storage_error.hpp"

namespace vmr::engine {
namespace {

TEST(StorageError, EveryKindDisplaysItsTextAndDetail) {
  struct Case {
    StorageErrorKind kind;
    const char* display;
  };
  const Case cases[] = {
      {StorageErrorKind::kIo, "I/O error: d"},
      {StorageErrorKind::kSerialization, "Serialization error: d"},
      {StorageErrorKind::kZip, "Zip error: d"},
      {StorageErrorKind::kDatabase, "Database error: d"},
      {StorageErrorKind::kPackageCorrupted, "Package corrupted or missing required file: d"},
      {StorageErrorKind::kAtomicSave, "Atomic save failed: d"},
      {StorageErrorKind::kDocumentModel, "Document model error: d"},
  };
  for (const Case& c : cases) EXPECT_EQ((StorageError{c.kind, "d"}).display(), c.display);
  // An empty detail still leaves the colon and the space behind it.
  EXPECT_EQ((StorageError{StorageErrorKind::kZip, ""}).display(), "Zip error: ");
}

TEST(StorageError, SchemaMismatchKeepsItsVersionsInPlaceThroughTheConversion) {
  const StorageError e = schema_version_mismatch("1.0.0", "2.0.0");
  EXPECT_EQ(e.display(), "Schema version mismatch: expected 1.0.0, found 2.0.0");
  const EngineError converted = to_engine_error(e);
  EXPECT_EQ(converted.kind, EngineErrorKind::kStorage);
  EXPECT_EQ(converted.display(),
            "Storage error: Schema version mismatch: expected 1.0.0, found 2.0.0");
  EXPECT_EQ((EngineError{EngineErrorKind::kValidation, "No active document in workspace session"})
                .display(),
            "Validation error: No active document in workspace session");
}

}  // namespace
}  // namespace vmr::engine
