#pragma once
// The Linux forms of the registry, the known folders and the process memory.
#include <filesystem>
#include <optional>

#include "vmr/app/platform.hpp"

namespace vmr::app {

// Registry values from a key file, group [Velmora]; none when the file, the
// group or the key cannot be read.
class KeyFileRegistryRoot final : public RegistryRoot {
 public:
  explicit KeyFileRegistryRoot(std::filesystem::path file) : file_(std::move(file)) {}
  std::optional<std::string> read_text(std::string_view value_name) override;

 private:
  std::filesystem::path file_;
};

// The user's file under g_get_user_config_dir(), then /etc/velmora/registry.ini.
std::filesystem::path user_registry_file();
inline constexpr const char* kMachineRegistryFile = "/etc/velmora/registry.ini";

// The XDG folders of the environment, read afresh at each call (GLib keeps
// the first answers for the life of the process).
class XdgKnownFolders final : public KnownFolders {
 public:
  explicit XdgKnownFolders(Environment env = process_environment()) : env_(std::move(env)) {}
  std::optional<std::filesystem::path> app_data_dir() override;
  std::optional<std::filesystem::path> documents_dir() override;
  std::filesystem::path temp_dir() override;

 private:
  Environment env_;
};

// VmRSS of /proc/self/status.
class ProcStatusMemory final : public ProcessMemory {
 public:
  std::optional<std::uint64_t> resident_bytes() override;
};

}  // namespace vmr::app
