/*
 * Interprets the command line and environment at launch: which argument is the document to open,
 * and which modes are asked for. Values are read through the Environment function passed in, so
 * the rules do not depend on where it gets them. Modes can be requested by a flag or by a
 * variable.
 */
#include "vmr/app/launch_rules.hpp"

#include <algorithm>
#include <system_error>

#include "vmr/base/utf8.hpp"
#include "vmr/base/white_space.hpp"

namespace vmr::app {

// Invalid UTF-8 and values of only white space count as unset, and the result comes back trimmed.
std::optional<std::string> usable_env_value(const Environment& env, std::string_view name) {
  auto value = env(name);
  if (!value || !utf8::is_valid(*value)) return std::nullopt;
  const auto trimmed = utf8::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool env_switch(const Environment& env, std::string_view name) {
  const auto value = env(name);
  // Only the exact text 1 switches on; "true" or " 1" does not.
  return value && *value == "1";
}

std::optional<std::string_view> path_extension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last == "..") return std::nullopt;
  const auto dot = last.find_last_of('.');
  // A name whose only dot comes first, such as .vmr, has no extension. "a.tar.gz" gives gz, and
  // "a." gives an empty extension rather than none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return last.substr(dot + 1);
}

namespace {

bool is_vmr_extension(std::string_view path) {
  const auto ext = path_extension(path);
  if (!ext || ext->size() != 3) return false;
  std::string lower(*ext);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lower == "vmr";
}

bool names_existing_file(const std::filesystem::path& path) {
  std::error_code ec;
  // A file system error counts as no file instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::optional<std::string> choose_document_argument(
    std::span<const std::string> args, const std::optional<std::filesystem::path>& working_folder) {
  // Starts at 1 because the first argument is the program's own name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything that starts with a dash is taken as a flag, never as a document.
    if (arg.empty() || arg.front() == '-' || !utf8::is_valid(arg)) continue;
    std::string candidate = arg;
    // A relative argument is joined to the given working folder: a.vmr with /home/u becomes
    // /home/u/a.vmr. Without one it stays relative to the process's own directory.
    if (working_folder && arg.front() != '/') candidate = (*working_folder / arg).string();
    // A .vmr name is accepted even if no such file exists; any other argument must name an
    // existing file. The first match ends the search.
    if (is_vmr_extension(candidate) || names_existing_file(candidate)) return candidate;
  }
  return std::nullopt;
}

bool has_flag(std::span<const std::string> args, std::string_view flag) {
  // Compares whole arguments, so a flag written with a value, as in --safer=1, does not count.
  return std::ranges::any_of(args, [&](const std::string& a) { return a == flag; });
}

// The Windows install locations of the filter mode have no Linux counterpart:
// the switch and the variable remain.
bool filter_mode_requested(std::span<const std::string> args, const Environment& env) {
  return has_flag(args, "--safer") || env_switch(env, "SAFER_MODE");
}

bool forced_safe_mode_requested(std::span<const std::string> args, const Environment& env) {
  return has_flag(args, "--disable-plugins") || has_flag(args, "--safe-mode") ||
         env_switch(env, "VMR_SAFE_MODE");
}

}  // namespace vmr::app
