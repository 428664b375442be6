/*
 * Maps plugin manifests and loaded plugins to their JSON fields and answers a request for the
 * plugin list. The two descriptor tables pair members with JSON keys. The list writer puts the
 * plugins' records into one compact string, which the responder sends as the reply unless it was
 * handed an error instead.
 */
#include "vmr/app/loaded_plugin.hpp"

#include "vmr/json/sequence_readers.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

using json::defaulted;
using json::required;

// The table is a function-local static, so it is built on the first call, safely even from several
// threads, and later calls return the same object. The keys are the outside format:
// min_vmr_version travels as minVmrVersion, so a member can be renamed freely but its key cannot.
const json::RecordDescriptor<PluginManifest>& plugin_manifest_descriptor() {
  using R = PluginManifest;
  static const json::RecordDescriptor<R> d(
      "struct PluginManifest",
      {
          required<&R::id>("id"),
          required<&R::name>("name"),
          required<&R::version>("version"),
          required<&R::description>("description"),
          defaulted<&R::author>("author").omit_when_absent(),
          required<&R::main>("main"),
          defaulted<&R::enabled>("enabled").omit_when_absent(),
          defaulted<&R::permissions>("permissions").omit_when_absent(),
          defaulted<&R::min_vmr_version>("minVmrVersion").omit_when_absent(),
      });
  return d;
}

// The manifest sits under its own key, so "enabled" can occur at two levels: inside the manifest,
// and beside it for the loaded plugin. The two are separate members and may differ.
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

std::string write_plugin_list(std::span<const LoadedPlugin> plugins) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  // A plugin record holds only texts and booleans, which always write.
  (void)json::write_elements<LoadedPluginReader>(w, plugins);
  return out;
}

void respond_plugin_list(const Reply& reply,
                         const std::expected<std::vector<LoadedPlugin>, std::string>& result) {
  // Returning here keeps the reply to one answer: either the error text unchanged or the list.
  if (!result) return reply.reject(result.error());
  reply.resolve(write_plugin_list(*result));
}

}  // namespace vmr::app
