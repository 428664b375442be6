/*
 * Reports a faulty record table on stderr and aborts, and tests whether a key needs no JSON
 * escaping.
 */
#include "vmr/json/record_descriptor.hpp"

#include <cstdio>
#include <cstdlib>

namespace vmr::json::detail {

void record_table_fault(std::string_view expecting, std::string_view key, std::string_view fault) {
  std::fprintf(stderr, "record table of %.*s: field `%.*s` %.*s\n",
               static_cast<int>(expecting.size()), expecting.data(), static_cast<int>(key.size()),
               key.data(), static_cast<int>(fault.size()), fault.data());
  std::abort();
}

// Without the cast, UTF-8 bytes would be negative where char is signed and count as control bytes.
bool is_plain_key(std::string_view key) {
  for (const char c : key)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  return true;
}

}  // namespace vmr::json::detail
