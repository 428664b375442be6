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
// missing; otherwise a fresh private folder made there.
std::filesystem::path private_temp_folder(const std::filesystem::path& temp_dir);

struct RegistryValues {
  std::optional<std::string> language;  // "he" or "en"
  std::optional<std::string> projects_dir;
};

// Each value from the first root that holds a usable one.
RegistryValues read_registry_values(std::span<RegistryRoot* const> roots);

// The registry's folder when it can be created and is a folder; else
// Documents joined with "Velmora", else the private temporary folder.
std::filesystem::path resolve_projects_dir(const std::optional<std::string>& from_registry,
                                           KnownFolders& known);

}  // namespace vmr::app
