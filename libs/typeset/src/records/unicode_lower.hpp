#pragma once
// Full Unicode lower-casing of UTF-8 text, for the keywords authors write in
// section and flow settings.
#include <string>
#include <string_view>

namespace vmr::typeset {

std::string unicode_lower(std::string_view utf8);

// Trimmed of Unicode white space at both ends, then lower-cased.
std::string trimmed_unicode_lower(std::string_view utf8);

}  // namespace vmr::typeset
