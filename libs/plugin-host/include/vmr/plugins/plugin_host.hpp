#pragma once
// Native plugins: document transformations compiled into the program. They
// change a document only through the core's transactions, and only within
// the capabilities their manifest declares. A workspace session keeps its
// plugins in a PluginHost, keyed by id; nothing here locks (the session's
// lock guards the host) or starts a thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/base/error.hpp"
#include "vmr/core/document.hpp"
#include "vmr/core/transaction.hpp"

namespace vmr::plugins {

// One byte. Manifests also carry the codes 2 and 3, which have no name and
// which no operation checks.
enum class PluginCapability : std::uint8_t { ReadDocument = 0, ModifyText = 1 };

// "ReadDocument", "ModifyText"; an unnamed code as its number.
std::string capability_name(PluginCapability capability);

struct NativePluginManifest {
  std::string id;
  std::string name;
  std::string version;
  std::string author;
  std::string description;
  std::vector<PluginCapability> capabilities;

  bool grants(PluginCapability capability) const;
};

enum class PluginErrorKind : std::uint8_t {
  ExecutionFailed,   // detail: the message
  NotFound,          // detail: the plugin id
  PermissionDenied,  // detail: "<id> lacks capability <name>"
};

std::string_view error_text(PluginErrorKind kind);

using PluginError = vmr::Error<PluginErrorKind>;
template <class T>
using PluginResult = vmr::Result<T, PluginErrorKind>;
using PluginStatus = PluginResult<void>;

// "Permission denied: plugin <id> lacks capability <name>".
PluginError permission_denied(std::string_view plugin_id, PluginCapability capability);

// A native plugin holds no state; every operation runs on the caller's thread.
class NativePlugin {
 public:
  virtual ~NativePlugin() = default;

  // The same manifest on every call. It may throw; the host contains that
  // when it registers the plugin.
  virtual const NativePluginManifest& manifest() const = 0;
  // Appends the plugin's operations to `transaction`; changes nothing.
  virtual PluginStatus collect_edits(core::Transaction& transaction,
                                     const core::DocumentRoot& document) const = 0;
  // Applies the plugin's edits and answers the transaction applied (no
  // operations when there was nothing to change). A failure leaves the
  // document as it was.
  virtual PluginResult<core::Transaction> execute(core::DocumentRoot& document) const = 0;
  // `execute` as a hook before typesetting: a failure is only logged.
  virtual void pre_typeset(core::DocumentRoot& document) const = 0;
};

// What `execute` and `pre_typeset` do for any plugin, over the plugin's own
// manifest and `collect_edits`.
PluginResult<core::Transaction> execute_plugin(const NativePlugin& plugin,
                                               core::DocumentRoot& document);
void pre_typeset_plugin(const NativePlugin& plugin, core::DocumentRoot& document);

class PluginHost {
 public:
  // Reads the manifest (an exception inside it becomes ExecutionFailed) and
  // files the plugin under its id, replacing one of the same id.
  PluginStatus register_plugin(std::unique_ptr<NativePlugin> plugin);
  // register_plugin, a failure logged at error level and otherwise ignored.
  void register_builtin_plugin(std::unique_ptr<NativePlugin> plugin);

  // Null when no plugin has the id.
  const NativePlugin* find(std::string_view id) const;
  // The plugin's execute, or NotFound.
  PluginResult<core::Transaction> execute(std::string_view id, core::DocumentRoot& document) const;
  // The registered ids in order.
  std::vector<std::string> ids() const;

 private:
  std::map<std::string, std::unique_ptr<NativePlugin>, std::less<>> plugins_;
};

}  // namespace vmr::plugins
