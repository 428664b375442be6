#pragma once
// The families of the fonts installed on the system, from fontconfig: the
// first family name of each font, trimmed, without names beginning with "@",
// once each, in byte order.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vmr::app {

// With `config_file`, fontconfig reads that configuration instead of the
// system's (tests). A fontconfig failure gives an empty list.
std::vector<std::string> list_system_font_families(
    const std::optional<std::filesystem::path>& config_file = {});

}  // namespace vmr::app
