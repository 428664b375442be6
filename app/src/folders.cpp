/*
 * Works out which folders the program uses for its data, projects and temporary files. Each
 * resolver tries its sources in a fixed order, such as an environment variable, then a known
 * folder, then a private temporary folder, and moves on when one is unusable. The helpers below
 * supply the home, data, documents and temporary folders from the environment and the user-dirs
 * file.
 */
#include "vmr/app/folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/app/launch_rules.hpp"
#include "vmr/base/white_space.hpp"

namespace vmr::app {
namespace fs = std::filesystem;

namespace {

void create_folder_chain(const fs::path& folder) {
  std::error_code ec;
  // The error is dropped, so callers get their path back even if the folder could not be made.
  fs::create_directories(folder, ec);
}

bool is_private_folder(const fs::path& folder) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link fails the directory test below even if it
  // points to a folder.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  // The folder must belong to the effective user, and neither its group nor others may write to
  // it.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

fs::path private_temp_folder(const fs::path& temp_dir) {
  // The plain name may already belong to another user in a shared temporary folder; the second
  // name carries the user id to avoid that clash.
  for (const std::string& name :
       {std::string("Velmora"), "Velmora-" + std::to_string(::geteuid())}) {
    const fs::path candidate = temp_dir / name;
    ::mkdir(candidate.c_str(), 0700);
    // The result of mkdir is not needed: whether the folder is new or was there before, only this
    // check decides.
    if (is_private_folder(candidate)) return candidate;
  }
  std::string pattern = (temp_dir / "Velmora-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the final name afterwards.
  if (::mkdtemp(pattern.data()) != nullptr) return fs::path(pattern);
  return temp_dir / "Velmora";
}

namespace {

std::optional<fs::path> absolute_env_path(const Environment& env, std::string_view name) {
  auto value = usable_env_value(env, name);
  // Relative values count as unset, since their meaning would change with the working directory.
  if (!value || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

constexpr std::size_t kUserDirsLimit = 64 * 1024;

}  // namespace

std::optional<fs::path> home_folder(const Environment& env) {
  auto home = absolute_env_path(env, "HOME");
  std::error_code ec;
  if (!home || !fs::is_directory(*home, ec)) return std::nullopt;
  return home;
}

std::optional<fs::path> xdg_data_home(const Environment& env) {
  if (auto own = absolute_env_path(env, "XDG_DATA_HOME")) return own;
  if (auto home = home_folder(env)) return *home / ".local" / "share";
  return std::nullopt;
}

// Reads one key from text in the form KEY="value", where the value must be absolute or start with
// $HOME. A line that does not fit is skipped and leaves an earlier match in place.
std::optional<fs::path> user_dirs_entry(std::string_view text, std::string_view key,
                                        const fs::path& home) {
  std::optional<fs::path> found;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // After a last line without a newline this goes past the size, which ends the loop.
    at = end + 1;
    const auto skip_blanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    skip_blanks();
    // Also turns away longer names that merely begin with the key.
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);
    std::string value;
    bool relative = false;
    if (line.starts_with("$HOME")) {
      line.remove_prefix(5);
      // The name must end here: $HOMEWORK/x leaves WORK/x and is skipped.
      if (!line.empty() && line.front() != '/' && line.front() != '"') continue;
      relative = true;
    } else if (!line.starts_with('/')) {
      continue;
    }
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // A backslash keeps the next character as it is, so \" adds a quote instead of closing the
      // value.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // The last line that names the key wins, as the shell would read it.
    if (relative) {
      while (!value.empty() && value.front() == '/') value.erase(value.begin());
      // Leading slashes had to go first, because joining an absolute path would replace home.
      // "$HOME/Docs/" becomes home/Docs, and "$HOME/" becomes home itself.
      found = value.empty() ? home : home / value;
    } else {
      found = fs::path(value);
    }
  }
  return found;
}

std::optional<fs::path> xdg_documents_dir(const Environment& env) {
  const auto home = home_folder(env);
  if (!home) return std::nullopt;
  const fs::path config = absolute_env_path(env, "XDG_CONFIG_HOME").value_or(*home / ".config");
  if (const auto text = base::read_regular_file(config / "user-dirs.dirs", kUserDirsLimit))
    if (auto documents = user_dirs_entry(*text, "XDG_DOCUMENTS_DIR", *home)) return documents;
  // Used when the file cannot be read or has no usable entry; the folder is not checked for
  // existence.
  return *home / "Documents";
}

fs::path temp_folder(const Environment& env) {
  return absolute_env_path(env, "TMPDIR").value_or(fs::path("/tmp"));
}

// The first source that gives a value wins, and blank variables count as unset through
// usable_env_value. The folder is created before it is returned.
fs::path resolve_data_dir(const Environment& env, KnownFolders& known) {
  fs::path dir;
  if (auto own = usable_env_value(env, "VMR_USER_DATA_DIR")) {
    dir = *own;
  } else if (auto appdata = usable_env_value(env, "APPDATA")) {
    dir = fs::path(*appdata) / "Velmora";
  } else if (auto shell_dir = known.app_data_dir()) {
    dir = *shell_dir;
  } else {
    dir = private_temp_folder(known.temp_dir());
  }
  create_folder_chain(dir);
  return dir;
}

RegistryValues read_registry_values(std::span<RegistryRoot* const> roots) {
  RegistryValues out;
  for (RegistryRoot* root : roots) {
    // Each value is settled on its own, so the language may come from one root and the projects
    // folder from a later one.
    if (!out.language) {
      if (auto text = root->read_text("Language")) {
        std::string lang(utf8::trim_white_space(*text));
        for (char& c : lang)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // An unknown language leaves the value unset, so the next root still gets its turn.
        if (lang == "he" || lang == "en") out.language = lang;
      }
    }
    if (!out.projects_dir) {
      if (auto text = root->read_text("ProjectsDir")) {
        const auto trimmed = utf8::trim_white_space(*text);
        if (!trimmed.empty()) out.projects_dir = std::string(trimmed);
      }
    }
  }
  return out;
}

fs::path resolve_projects_dir(const std::optional<std::string>& from_registry,
                              KnownFolders& known) {
  if (from_registry) {
    std::error_code ec;
    fs::create_directories(*from_registry, ec);
    // A configured folder that cannot be created or is no directory is passed over in favour of
    // the documents folder.
    if (!ec && fs::is_directory(*from_registry, ec)) return fs::path(*from_registry);
  }
  if (auto documents = known.documents_dir()) {
    const fs::path dir = *documents / "Velmora";
    create_folder_chain(dir);
    return dir;
  }
  return private_temp_folder(known.temp_dir());
}

}  // namespace vmr::app
