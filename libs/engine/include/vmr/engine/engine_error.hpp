#pragma once
// The error of the document service's operations: each kind displays as its
// fixed text followed by the detail ("I/O error: Permission denied (os error 13)").
#include <cstdint>
#include <string>
#include <string_view>

#include "vmr/base/error.hpp"

namespace vmr::engine {

enum class EngineErrorKind : std::uint8_t {
  kIo,
  kJson,
  kStorage,
  kPdfGeneration,
  kDocumentParse,
  kValidation
};

std::string_view error_text(EngineErrorKind kind);

using EngineError = Error<EngineErrorKind>;
template <class T>
using EngineResult = Result<T, EngineErrorKind>;

// The detail of an operating-system error: its message and code, as
// "No such file or directory (os error 2)".
std::string os_error_detail(int error_number);
EngineError io_error(int error_number);

}  // namespace vmr::engine
