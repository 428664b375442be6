/*
 * Tests a file by its name alone or by its status on disk; the font and log listings require both.
 */
#include "file_kind.hpp"

#include <sys/stat.h>

#include "vmr/base/ascii.hpp"

namespace vmr::app {

bool has_extension(std::string_view file_name, std::initializer_list<std::string_view> extensions) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  // "a.log.ttf" gives "ttf"; "log." gives an empty extension.
  const std::string_view extension = file_name.substr(dot + 1);
  for (const auto wanted : extensions)
    if (equals_ascii_ignoring_case(extension, wanted)) return true;
  return false;
}

bool is_regular_target(const std::filesystem::path& path) {
  struct stat st {};
  // Any stat failure, such as a dangling link, gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vmr::app
