#pragma once
// The user plugin commands, answered on the UI thread under the
// PluginSystem lock: the list (vmr_get_plugins, vmr_reload_plugins), the
// enable switch per plugin, persisted safe mode, and showing the folder.
#include "vmr/app/dispatcher.hpp"

namespace vmr::app {

void add_plugin_commands(CommandHandlers& handlers);

}  // namespace vmr::app
