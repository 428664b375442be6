/*
 * Turns the folders under the plugins directory into the list sent to the page, and defines the
 * JSON shape of the manifest and of the list's records. load_plugins takes the folders in name
 * order, reads each manifest, settles whether the plugin is enabled and prepares its entry code. A
 * folder without a usable manifest is left out, while a plugin with overlong texts or a failing
 * entry stays in the list with its error. The stored states and the blocked flag come in as
 * arguments, so a caller can copy them under its lock and release it before the slow reading
 * starts.
 */
#include "vmr/app/loaded_plugin.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/plugin_entry.hpp"
#include "vmr/base/log.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/sequence_readers.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

namespace fs = std::filesystem;

using json::defaulted;
using json::optional;
using json::required;

const json::RecordDescriptor<PluginManifest>& plugin_manifest_descriptor() {
  using R = PluginManifest;
  // Built once on first use, even when several threads call at the same time, and the returned
  // reference stays valid afterwards.
  static const json::RecordDescriptor<R> d(
      "struct PluginManifest",
      {
          required<&R::id>("id"),
          required<&R::name>("name"),
          required<&R::version>("version"),
          // Absent reads as ""; null is refused like any other non-text.
          defaulted<&R::description>("description"),
          // The array form must give all nine values, null for none.
          optional<&R::author>("author").omit_when_absent(),
          required<&R::main>("main"),
          optional<&R::enabled>("enabled").omit_when_absent(),
          optional<&R::permissions>("permissions").omit_when_absent(),
          optional<&R::min_vmr_version>("minVmrVersion").omit_when_absent(),
      });
  return d;
}

// The page sees two `enabled` values: the manifest's own, which may be absent, and this record's,
// which load_plugins settles with the stored state taking precedence.
const json::RecordDescriptor<LoadedPlugin>& loaded_plugin_descriptor() {
  using R = LoadedPlugin;
  static const json::RecordDescriptor<R> d("struct LoadedPlugin",
                                           {
                                               required<&R::manifest>("manifest"),
                                               required<&R::dir_path>("dirPath"),
                                               required<&R::source_type>("sourceType"),
                                               required<&R::compiled_code>("compiledCode"),
                                               required<&R::enabled>("enabled"),
                                               defaulted<&R::error>("error").omit_when_absent(),
                                               required<&R::safe_mode_blocked>("safeModeBlocked"),
                                           });
  return d;
}

// Checks the shape only. folder_manifest limits the file's size and checks its encoding
// beforehand, and bound_manifest_texts limits the single fields afterwards.
json::ReadResult<PluginManifest> read_plugin_manifest(std::string_view text) {
  return json::read_text<PluginManifestReader>(text);
}

namespace {

// Names and texts from a plugin folder are written quoted and escaped
// ("{:?}"), so that none can add a line of its own to the log.
template <class... A>
void warn(fmt::format_string<A...> format, A&&... args) {
  log::write(log::Level::Warn, "vmr_user_plugins", fmt::format(format, std::forward<A>(args)...));
}

// The plugin folders in the byte order of their names; links to folders
// count. Entries whose kind cannot be read are left out.
std::vector<fs::path> plugin_folders(const fs::path& plugins_dir) {
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::directory_iterator it(plugins_dir, ec);
  // A directory that is missing or cannot be opened counts as having no plugins, and no line is
  // logged.
  if (ec) return folders;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code kind;
    // Each entry has its own error code, so one unreadable entry is passed over without ending the
    // walk. status follows links, so a link whose target is gone is not taken for a folder.
    if (fs::is_directory(it->status(kind)) && !kind) folders.push_back(it->path());
  }
  // A failed increment turns the iterator into the end iterator, which also ends the loop, so the
  // error is looked at here. The folders found until then are still used.
  if (ec) warn("plugin folder listing stopped early: {}", ec.message());
  // Directory iteration has no defined order; sorting keeps the list the same from call to call.
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::optional<PluginManifest> folder_manifest(const fs::path& folder) {
  auto text = base::read_regular_file(folder / "plugin.json", kMaxManifestBytes);
  if (!text) {
    // A folder without a manifest is no plugin; that is not worth a line.
    const int error = base::error_number_of(text.error());
    if (error != ENOENT)
      warn("plugin {:?} skipped: {}", path_text(folder), std::system_category().message(error));
    return std::nullopt;
  }
  // Checked before parsing, because the cutting in bound_manifest_texts looks for character
  // boundaries and counts on well-formed UTF-8.
  if (!utf8::is_valid(*text)) {
    warn("plugin {:?} skipped: plugin.json is not UTF-8", path_text(folder));
    return std::nullopt;
  }
  auto manifest = read_plugin_manifest(*text);
  if (!manifest) {
    warn("plugin {:?} skipped: {:?}", path_text(folder), manifest.error().display());
    return std::nullopt;
  }
  return std::move(*manifest);
}

}  // namespace

// Cuts overlong fields in place and returns the first breach, or nothing when all fit. It goes on
// cutting after a breach because load_plugins still lists the manifest.
std::optional<std::string> bound_manifest_texts(PluginManifest& m) {
  std::optional<std::string> error;
  const auto bound = [&](std::string& text, const char* field, std::size_t limit) {
    if (text.size() <= limit) return;
    if (!error) error = fmt::format("plugin.json field \"{}\" is longer than {} bytes", field, limit);
    // Steps back from the limit to the start of a character, so none is split. With a limit of 4,
    // "abc€" has 6 bytes and byte 4 lies inside the euro sign; `end` moves to 3 and "abc" remains.
    // Reading text[limit] is in range because the text is longer than the limit.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
  };
  bound(m.id, "id", kMaxManifestNameBytes);
  bound(m.name, "name", kMaxManifestNameBytes);
  bound(m.version, "version", kMaxManifestVersionBytes);
  bound(m.description, "description", kMaxManifestDescriptionBytes);
  if (m.author) bound(*m.author, "author", kMaxManifestNameBytes);
  bound(m.main, "main", kMaxManifestMainBytes);
  if (m.min_vmr_version) bound(*m.min_vmr_version, "minVmrVersion", kMaxManifestVersionBytes);
  if (m.permissions) {
    // The list is shortened before its names are checked, so the loop below never runs over more
    // than kMaxManifestPermissions of them.
    if (m.permissions->size() > kMaxManifestPermissions) {
      if (!error)
        error = fmt::format("plugin.json field \"permissions\" holds more than {} names",
                            kMaxManifestPermissions);
      m.permissions->resize(kMaxManifestPermissions);
    }
    for (std::string& p : *m.permissions) bound(p, "permissions", kMaxManifestVersionBytes);
  }
  return error;
}

std::vector<LoadedPlugin> load_plugins(const fs::path& plugins_dir,
                                       const std::map<std::string, bool>& states, bool blocked) {
  std::vector<LoadedPlugin> plugins;
  for (const fs::path& folder : plugin_folders(plugins_dir)) {
    auto manifest = folder_manifest(folder);
    if (!manifest) continue;
    LoadedPlugin p;
    // Looked up by the id as it was read, before bound_manifest_texts may shorten it; the entry's
    // type is likewise taken from the uncut `main`.
    const auto stored = states.find(manifest->id);
    // The stored choice wins, then the manifest's, then true: a stored false beats a manifest
    // true, and with neither the plugin is on. The value is only reported here, so a disabled
    // plugin's entry is prepared too.
    p.enabled = stored != states.end() ? stored->second : manifest->enabled.value_or(true);
    const SourceType type = entry_source_type(manifest->main);
    p.source_type = source_type_name(type);
    p.dir_path = path_text(folder);
    // Tested before `blocked`, so an overlong field is reported even while plugins are blocked;
    // that branch therefore sets the blocked flag as well.
    if (auto beyond = bound_manifest_texts(*manifest)) {
      // Listed, so the user sees why it does not run; nothing of it is read.
      warn("plugin {:?} not prepared: {}", manifest->id, *beyond);
      p.error = std::move(*beyond);
      p.safe_mode_blocked = blocked;
    } else if (blocked) {
      // Withheld unexamined: a blocked entry is not even looked at.
      p.safe_mode_blocked = true;
    } else if (auto code = prepare_plugin_entry(folder, manifest->main, type)) {
      p.compiled_code = std::move(*code);
    } else {
      warn("plugin {:?} entry {:?} not prepared: {}", manifest->id, manifest->main, code.error());
      p.error = std::move(code.error());
    }
    // Moved last, since the branches above still read the id and `main` for the preparation and
    // the warnings.
    p.manifest = std::move(*manifest);
    plugins.push_back(std::move(p));
  }
  return plugins;
}

std::string write_plugin_list(std::span<const LoadedPlugin> plugins) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  // A plugin record holds only texts and booleans, which always write.
  (void)json::write_elements<LoadedPluginReader>(w, plugins);
  return out;
}

// A plain vector, such as get_plugins passes, converts to a successful result. An empty list is
// also a success, so a missing plugins directory resolves the call instead of rejecting it.
void respond_plugin_list(const Reply& reply,
                         const std::expected<std::vector<LoadedPlugin>, std::string>& result) {
  if (!result) return reply.reject(result.error());
  reply.resolve(write_plugin_list(*result));
}

}  // namespace vmr::app
