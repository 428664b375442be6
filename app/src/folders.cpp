#include "vmr/app/folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "vmr/app/launch_rules.hpp"
#include "vmr/base/white_space.hpp"

namespace vmr::app {
namespace fs = std::filesystem;

namespace {

void create_folder_chain(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
}

bool is_private_folder(const fs::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

fs::path private_temp_folder(const fs::path& temp_dir) {
  const fs::path shared = temp_dir / "Velmora";
  ::mkdir(shared.c_str(), 0700);
  if (is_private_folder(shared)) return shared;
  std::string pattern = (temp_dir / "Velmora-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) return fs::path(pattern);
  return shared;
}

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
    if (!out.language) {
      if (auto text = root->read_text("Language")) {
        std::string lang(utf8::trim_white_space(*text));
        for (char& c : lang)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
