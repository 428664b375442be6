/*
 * Answers questions about settings, folders and memory use from a key file, the environment given
 * at construction and /proc. The key file and the process status are read again at each call, so a
 * changed value shows at the next one.
 */
#include "linux_platform.hpp"

#include <glib.h>

#include <charconv>
#include <memory>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/app/folders.hpp"

namespace vmr::app {

std::optional<std::string> KeyFileRegistryRoot::read_text(std::string_view value_name) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
  if (!g_key_file_load_from_file(file.get(), file_.c_str(), G_KEY_FILE_NONE, nullptr))
    return std::nullopt;
  gchar* text =
      g_key_file_get_string(file.get(), "Velmora", std::string(value_name).c_str(), nullptr);
  if (!text) return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

std::filesystem::path user_registry_file() {
  return std::filesystem::path(g_get_user_config_dir()) / "velmora" / "registry.ini";
}

std::optional<std::filesystem::path> XdgKnownFolders::app_data_dir() {
  auto dir = xdg_data_home(env_);
  if (!dir) return std::nullopt;
  return *dir / "velmora";
}

std::optional<std::filesystem::path> XdgKnownFolders::documents_dir() {
  return xdg_documents_dir(env_);
}

std::filesystem::path XdgKnownFolders::temp_dir() {
  return temp_folder(env_);
}

std::optional<std::uint64_t> ProcStatusMemory::resident_bytes() {
  const auto status = base::read_regular_file("/proc/self/status", 1 << 20);
  if (!status) return std::nullopt;
  const auto at = status->find("\nVmRSS:");
  if (at == std::string::npos) return std::nullopt;
  // The search text is 7 bytes long with its newline, which ties the match to a line's start.
  // from_chars skips no blanks, so the loop does: "VmRSS:   5120 kB" is read from the 5 and yields
  // 5120 * 1024 = 5242880 bytes.
  std::size_t pos = at + 7;
  while (pos < status->size() && ((*status)[pos] == ' ' || (*status)[pos] == '\t')) ++pos;
  std::uint64_t kib = 0;
  const auto [end, ec] =
      std::from_chars(status->data() + pos, status->data() + status->size(), kib);
  if (ec != std::errc() || end == status->data() + pos) return std::nullopt;
  return kib * 1024;
}

}  // namespace vmr::app
