/*
 * Supplies the fixed text for each error kind and builds I/O errors from an errno.
 */
#include "vmr/engine/engine_error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace vmr::engine {

std::string_view error_text(EngineErrorKind kind) {
  switch (kind) {
    case EngineErrorKind::kIo:
      return "I/O error: ";
    case EngineErrorKind::kJson:
      return "JSON serialization error: ";
    case EngineErrorKind::kStorage:
      return "Storage error: ";
    case EngineErrorKind::kPdfGeneration:
      return "PDF generation error: ";
    case EngineErrorKind::kDocumentParse:
      return "Document parse error: ";
    case EngineErrorKind::kValidation:
      return "Validation error: ";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new kind has no text.
  return "";
}

std::string os_error_detail(int error_number) {
  // On Linux, error 2 gives "No such file or directory (os error 2)".
  return fmt::format("{} (os error {})", std::strerror(error_number), error_number);
}

EngineError io_error(int error_number) {
  return {EngineErrorKind::kIo, os_error_detail(error_number)};
}

}  // namespace vmr::engine
