// Date texts and titles from a package's manifest: the date readers never
// fail or read out of bounds, and escaped text holds no markup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vmr/pdf/pdf_date.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmr::pdf;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto date = parse_pdf_date(text)) {
    if (date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31 || date->year > 9999)
      std::abort();
    (void)format_pdf_date(*date);
  }
  if (to_xmp_date(text).empty()) std::abort();
  const std::string escaped = xml_escape(text);
  if (escaped.find_first_of("<>\"'") != std::string::npos) std::abort();
  return 0;
}
