#pragma once
// Where the program keeps its data and where the user's projects live, and
// the registry values that can choose the language and the projects folder.
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "vmr/app/platform.hpp"

namespace vmr::app {

// VMR_USER_DATA_DIR trimmed as it is; else APPDATA joined with "Velmora";
// else the shell's data folder; else the private temporary folder. Created
// with its parents (a failure is ignored).
std::filesystem::path resolve_data_dir(const Environment& env, KnownFolders& known);

// "Velmora" in the shared temporary folder when it is a real folder (no link)
// of this user that no one else may write, created with mode 0700 when
// missing; else "Velmora-" and the user id, on the same terms, so that the
// next start finds the same folder; a fresh private folder only when another
// account holds both.
std::filesystem::path private_temp_folder(const std::filesystem::path& temp_dir);

// The XDG folders of the environment. The home folder is HOME when it names
// an existing folder by an absolute path; without one there is no data,
// config or Documents folder and the temporary folder stands in.
std::optional<std::filesystem::path> home_folder(const Environment& env);
// XDG_DATA_HOME when absolute, else the home's .local/share.
std::optional<std::filesystem::path> xdg_data_home(const Environment& env);
// XDG_DOCUMENTS_DIR of user-dirs.dirs (under XDG_CONFIG_HOME when absolute,
// else the home's .config), else the home's Documents; it need not exist.
std::optional<std::filesystem::path> xdg_documents_dir(const Environment& env);
// TMPDIR when absolute, else /tmp.
std::filesystem::path temp_folder(const Environment& env);

// The value of one XDG_*_DIR line of a user-dirs.dirs text: "$HOME/..." or an
// absolute path in double quotes, backslash escaping the next character.
std::optional<std::filesystem::path> user_dirs_entry(std::string_view text, std::string_view key,
                                                     const std::filesystem::path& home);

struct RegistryValues {
  std::optional<std::string> language;  // "he" or "en"
  std::optional<std::string> projects_dir;
};

// Each value from the first root that holds a usable one.
RegistryValues read_registry_values(std::span<RegistryRoot* const> roots);

// The registry's folder when it can be created and is a folder; else
// Documents joined with "Velmora" (created), else the private temporary
// folder.
std::filesystem::path resolve_projects_dir(const std::optional<std::string>& from_registry,
                                           KnownFolders& known);

}  // namespace vmr::app
