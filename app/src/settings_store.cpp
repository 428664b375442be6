#include "vmr/app/settings_store.hpp"

#include "vmr/app/bounded_file.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

namespace {
// A settings file larger than this cannot hold only valid entries of a sane
// front end; it is treated as unreadable.
constexpr std::size_t kMaxSettingsFileBytes = 256u << 20;
}  // namespace

bool is_allowed_setting_key(std::string_view key) {
  return !key.empty() && key.size() <= kMaxSettingKeyBytes && key != "__proto__" &&
         key != "prototype" && key != "constructor";
}

bool is_allowed_setting_value(std::string_view value) {
  return value.size() <= kMaxSettingValueBytes;
}

SettingsMap settings_from_text(std::string_view text) {
  SettingsMap values;
  if (!utf8::is_valid(text)) return values;
  const auto tree = json::parse_value_tree(text);
  if (!tree || !tree->is_object()) return values;
  for (const auto& [key, value] : tree->items()) {
    if (!value.is_string()) continue;
    const auto& s = value.get_ref<const std::string&>();
    if (is_allowed_setting_key(key) && is_allowed_setting_value(s)) values.emplace(key, s);
  }
  return values;
}

SettingsStore load_settings_file(const std::filesystem::path& data_dir) {
  SettingsStore store{data_dir / "settings.json", {}};
  if (const auto text = read_bounded_file(store.settings_path, kMaxSettingsFileBytes))
    store.values = settings_from_text(*text);
  return store;
}

void write_settings_object(json::Writer& w, const SettingsMap& values) {
  w.begin_object();
  for (const auto& [key, value] : values) {
    w.key(key);
    w.string_value(value);
  }
  w.end_object();
}

std::string settings_file_text(const SettingsMap& values) {
  std::string out;
  json::Writer w(out, json::Layout::kPretty);
  write_settings_object(w, values);
  return out;
}

std::expected<void, std::string> save_settings_file(const SettingsStore& store) {
  auto written =
      engine::write_file_atomically(store.settings_path, settings_file_text(store.values));
  if (!written) return std::unexpected(written.error().display());
  return {};
}

std::expected<void, std::string> set_setting(SettingsStore& store, const std::string& key,
                                             const std::string& value) {
  if (!is_allowed_setting_key(key)) return std::unexpected("Invalid setting key");
  if (!is_allowed_setting_value(value)) return std::unexpected("Invalid setting value");
  store.values.insert_or_assign(key, value);
  return save_settings_file(store);
}

std::expected<void, std::string> set_settings(SettingsStore& store, const SettingsMap& entries) {
  for (const auto& [key, value] : entries) {
    if (!is_allowed_setting_key(key)) return std::unexpected("Invalid setting key: " + key);
    if (!is_allowed_setting_value(value))
      return std::unexpected("Invalid setting value for key: " + key);
  }
  for (const auto& [key, value] : entries) store.values.insert_or_assign(key, value);
  return save_settings_file(store);
}

std::expected<void, std::string> remove_setting(SettingsStore& store, const std::string& key) {
  if (!is_allowed_setting_key(key)) return std::unexpected("Invalid setting key");
  if (store.values.erase(key) == 0) return {};
  return save_settings_file(store);
}

}  // namespace vmr::app
