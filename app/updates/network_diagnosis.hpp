#pragma once
// What a failed connection most likely means. Filtered-internet providers
// intercept secure connections with their own certificate; the client's
// error text is all there is to recognise them by.
#include <cstdint>
#include <string>
#include <string_view>

namespace vmr::app::updates {

enum class NetworkErrorKind : std::uint8_t { kNetFree, kRimon, kEtrog, kGenericProxy, kUnknown };

struct NetworkErrorDiagnosis {
  NetworkErrorKind kind;
  std::string_view title, message, hint;
  bool is_filtering_problem;
};

NetworkErrorDiagnosis diagnose_network_error(std::string_view error_text);

// The answer's error for a send that failed with the client's text: the
// diagnosis' message, a space and its hint for a filtering problem, else the
// client's text unchanged.
std::string send_error_text(std::string_view client_error);

}  // namespace vmr::app::updates
