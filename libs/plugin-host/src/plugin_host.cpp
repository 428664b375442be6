/*
 * Runs native plugins against a document and keeps the registered ones by id. An execution checks
 * the read capability, lets the plugin collect its edits into a transaction, and applies that
 * transaction if it holds operations and the modify capability is granted. These checks live in
 * execute_plugin; the host only looks a plugin up and calls its virtual execute. Failures travel
 * as result values, which the pre-typeset hook and the built-in registration turn into log lines.
 */
#include "vmr/plugins/plugin_host.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "plugin_log.hpp"

namespace vmr::plugins {

std::string capability_name(PluginCapability capability) {
  switch (capability) {
    case PluginCapability::ReadDocument:
      return "ReadDocument";
    case PluginCapability::ModifyText:
      return "ModifyText";
  }
  // A code without an enumerator falls out of the switch, so PluginCapability{2} gives "2". The
  // cast is needed because a scoped enum does not convert to a number by itself.
  return std::to_string(static_cast<unsigned>(capability));
}

bool NativePluginManifest::grants(PluginCapability capability) const {
  return std::ranges::find(capabilities, capability) != capabilities.end();
}

std::string_view error_text(PluginErrorKind kind) {
  switch (kind) {
    case PluginErrorKind::ExecutionFailed:
      return "Plugin execution failed: ";
    case PluginErrorKind::NotFound:
      return "Plugin not found: ";
    case PluginErrorKind::PermissionDenied:
      return "Permission denied: plugin ";
  }
  return "Plugin error: ";
}

PluginError permission_denied(std::string_view plugin_id, PluginCapability capability) {
  return {PluginErrorKind::PermissionDenied,
          fmt::format("{} lacks capability {}", plugin_id, capability_name(capability))};
}

PluginResult<core::Transaction> execute_plugin(const NativePlugin& plugin,
                                               core::DocumentRoot& document) {
  const NativePluginManifest& manifest = plugin.manifest();
  if (!manifest.grants(PluginCapability::ReadDocument))
    return std::unexpected(permission_denied(manifest.id, PluginCapability::ReadDocument));
  core::Transaction transaction{"Plugin: " + manifest.name, {}};
  if (auto collected = plugin.collect_edits(transaction, document); !collected)
    return std::unexpected(std::move(collected.error()));
  if (transaction.ops.empty()) return transaction;
  // Asked only once there are operations: a plugin granted ReadDocument alone succeeds when it has
  // nothing to change, and is refused before anything is applied when it has.
  if (!manifest.grants(PluginCapability::ModifyText))
    return std::unexpected(permission_denied(manifest.id, PluginCapability::ModifyText));
  // The inverse is the caller's undo step to make; the core has already
  // rolled back when it fails.
  if (auto applied = core::apply_transaction(transaction, document); !applied)
    return fail(PluginErrorKind::ExecutionFailed, applied.error().display());
  return transaction;
}

void pre_typeset_plugin(const NativePlugin& plugin, core::DocumentRoot& document) {
  if (auto ran = plugin.execute(document); !ran)
    log_plugin(log::Level::Warn,
               "Plugin pre-typeset hook skipped/failed: " + ran.error().display());
}

PluginStatus PluginHost::register_plugin(std::unique_ptr<NativePlugin> plugin) {
  if (!plugin) return fail(PluginErrorKind::ExecutionFailed, "no plugin given");
  std::string id;
  // Nothing is stored until the id has been read, so a throwing manifest leaves the registered
  // plugins as they were, and the rejected plugin is destroyed with the parameter.
  try {
    id = plugin->manifest().id;
  } catch (const std::exception& e) {
    return fail(PluginErrorKind::ExecutionFailed,
                std::string("plugin metadata panicked: ") + e.what());
  } catch (...) {
    return fail(PluginErrorKind::ExecutionFailed,
                "plugin metadata panicked: unknown panic payload");
  }
  // Assigning over an earlier plugin of the same id destroys it, so a pointer that find returned
  // for it must not be used afterwards.
  plugins_.insert_or_assign(std::move(id), std::move(plugin));
  return {};
}

void PluginHost::register_builtin_plugin(std::unique_ptr<NativePlugin> plugin) {
  if (auto registered = register_plugin(std::move(plugin)); !registered)
    log_plugin(log::Level::Error, registered.error().display());
}

// The host keeps ownership of the plugin returned. The map's transparent comparator allows the
// lookup without building a std::string.
const NativePlugin* PluginHost::find(std::string_view id) const {
  const auto it = plugins_.find(id);
  return it == plugins_.end() ? nullptr : it->second.get();
}

PluginResult<core::Transaction> PluginHost::execute(std::string_view id,
                                                    core::DocumentRoot& document) const {
  const NativePlugin* plugin = find(id);
  if (!plugin) return fail(PluginErrorKind::NotFound, std::string(id));
  return plugin->execute(document);
}

std::vector<std::string> PluginHost::ids() const {
  std::vector<std::string> out;
  out.reserve(plugins_.size());
  for (const auto& entry : plugins_) out.push_back(entry.first);
  return out;
}

}  // namespace vmr::plugins
