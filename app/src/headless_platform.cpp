#include "vmr/app/headless_platform.hpp"

#include <cstdlib>

namespace vmr::app {

Environment fixed_environment(std::vector<std::pair<std::string, std::string>> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    for (const auto& [k, v] : values)
      if (k == name) return v;
    return std::nullopt;
  };
}

Environment process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace vmr::app
