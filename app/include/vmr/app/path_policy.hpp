#pragma once
// Which paths the host may read or write for the page: everything under the
// projects folder, each file the user chose (dialogs, command line, second
// start) and the folder holding it, and, for installers only, the update
// files the update commands registered. The sets only grow.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vmr::app {

struct NormalizedPath {
  std::filesystem::path path;
  // True when the path itself or its parent was canonicalised (realpath).
  bool canonical = false;
};

// realpath of the path, else realpath of its parent joined with its file
// name (for a dangling link there, the same for the path it points at, so a
// link never leads a write out of an allowed folder), else the path unchanged.
NormalizedPath normalize_policy_path(const std::filesystem::path& path);

// Component-wise identity of a path: separators collapsed, "." dropped.
std::string path_key(const std::filesystem::path& path);

struct PathPolicy {
  NormalizedPath root;
  std::unordered_set<std::string> allowed_files;
  std::unordered_set<std::string> allowed_dirs;
  std::unordered_set<std::string> update_files;
};

PathPolicy make_path_policy(const std::filesystem::path& projects_dir);
void allow_path(PathPolicy& policy, const std::filesystem::path& path);
void register_update_file(PathPolicy& policy, const std::filesystem::path& path);

// The normalised path, or "Access denied for path: " and the text as sent.
std::expected<std::filesystem::path, std::string> check_path(const PathPolicy& policy,
                                                             std::string_view text);
// Update files and allowed files only: else "Access denied for update path: ".
std::expected<std::filesystem::path, std::string> check_update_path(const PathPolicy& policy,
                                                                    std::string_view text);

}  // namespace vmr::app
