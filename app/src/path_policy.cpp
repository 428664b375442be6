#include "vmr/app/path_policy.hpp"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

namespace vmr::app {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> canonicalise(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return fs::path(resolved.get());
}

bool has_dot_dot(const fs::path& path) {
  for (const auto& part : path)
    if (part == "..") return true;
  return false;
}

// Component lists compared as keys: "/a/b" lies under "/a" when the key of
// the folder followed by "/" starts the path's key, or they are equal.
bool lies_under(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  if (folder == "/") return path.starts_with('/');
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The refusal quotes the path exactly as sent. (Built by append: GCC 12
// warns falsely about operator+ on a literal here.)
std::string refusal(std::string_view prefix, std::string_view text) {
  std::string out(prefix);
  out.append(text);
  return out;
}

}  // namespace

std::string path_key(const fs::path& path) {
  std::string key;
  const std::string& text = path.native();
  const bool absolute = text.starts_with('/');
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == '/') ++pos;
    const std::size_t end = std::min(text.find('/', pos), text.size());
    const std::string_view part(text.data() + pos, end - pos);
    if (!part.empty() && part != ".") {
      if (!key.empty() || absolute) key += '/';
      key += part;
    }
    pos = end;
  }
  if (key.empty() && absolute) key.push_back('/');
  return key;
}

NormalizedPath normalize_policy_path(const fs::path& path) {
  if (auto full = canonicalise(path)) return {*full, true};
  // A file that does not exist yet, in a folder that does. When that name is
  // a dangling link, what is written there lands where the link points, so
  // the link is followed to the missing path at the end of its chain.
  fs::path candidate = path;
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path name = candidate.filename();
    if (name.empty() || name == "." || name == "..") break;
    const auto folder = canonicalise(candidate.parent_path());
    if (!folder) break;
    const fs::path joined = *folder / name;
    struct stat st {};
    if (::lstat(joined.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {joined, true};
    std::error_code ec;
    const fs::path next = fs::read_symlink(joined, ec);
    if (ec) break;
    candidate = next.is_absolute() ? next : *folder / next;
    if (auto full = canonicalise(candidate)) return {*full, true};
  }
  return {path, false};
}

PathPolicy make_path_policy(const fs::path& projects_dir) {
  return PathPolicy{normalize_policy_path(projects_dir), {}, {}, {}};
}

void allow_path(PathPolicy& policy, const fs::path& path) {
  const NormalizedPath n = normalize_policy_path(path);
  const fs::path parent = n.path.parent_path();
  if (!parent.empty() && parent != n.path) policy.allowed_dirs.insert(path_key(parent));
  policy.allowed_files.insert(path_key(n.path));
}

void register_update_file(PathPolicy& policy, const fs::path& path) {
  policy.update_files.insert(path_key(normalize_policy_path(path).path));
}

std::expected<fs::path, std::string> check_path(const PathPolicy& policy, std::string_view text) {
  const NormalizedPath n = normalize_policy_path(fs::path(text));
  const std::string key = path_key(n.path);
  // Without canonicalisation a path can name anything through links or "..",
  // so only a canonical path can lie under the projects folder.
  if (n.canonical && policy.root.canonical && !has_dot_dot(n.path) &&
      lies_under(key, path_key(policy.root.path)))
    return n.path;
  if (policy.allowed_files.contains(key)) return n.path;
  const fs::path parent = n.path.parent_path();
  if (!parent.empty() && parent != n.path && policy.allowed_dirs.contains(path_key(parent)))
    return n.path;
  return std::unexpected(refusal("Access denied for path: ", text));
}

std::expected<fs::path, std::string> check_update_path(const PathPolicy& policy,
                                                       std::string_view text) {
  const NormalizedPath n = normalize_policy_path(fs::path(text));
  const std::string key = path_key(n.path);
  if (policy.update_files.contains(key) || policy.allowed_files.contains(key)) return n.path;
  return std::unexpected(refusal("Access denied for update path: ", text));
}

}  // namespace vmr::app
