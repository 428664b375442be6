#pragma once
// The rules that read the environment and the command line at start and at a
// second start: usable environment values, the exact-"1" switches, the
// document argument, the filter and forced safe modes.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vmr/app/platform.hpp"

namespace vmr::app {

// Set, and not empty once Unicode white space is trimmed: the trimmed text.
std::optional<std::string> usable_env_value(const Environment& env, std::string_view name);
// On only when the value is exactly "1", untrimmed.
bool env_switch(const Environment& env, std::string_view name);

// The text after the last dot of the last component, when that dot is not the
// component's first character; ".." has none.
std::optional<std::string_view> path_extension(std::string_view path);

// The document among the arguments (the program's path first, never taken):
// the first argument that does not begin with "-" and either has the extension
// vmr in any ASCII case or names an existing file (links followed, not a
// folder). With `working_folder` (a second start's own folder) a relative
// argument is resolved against it before the tests and is given resolved;
// without it, the argument is tested against the process's folder and given
// exactly as written.
std::optional<std::string> choose_document_argument(
    std::span<const std::string> args, const std::optional<std::filesystem::path>& working_folder);

// Any argument (the program's path included) exactly equal to `flag`.
bool has_flag(std::span<const std::string> args, std::string_view flag);

bool filter_mode_requested(std::span<const std::string> args, const Environment& env);
bool forced_safe_mode_requested(std::span<const std::string> args, const Environment& env);

}  // namespace vmr::app
