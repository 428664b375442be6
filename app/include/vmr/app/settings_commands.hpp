#pragma once
#include "vmr/app/dispatcher.hpp"

namespace vmr::app {

// vmr_read_settings, vmr_set_setting, vmr_set_settings, vmr_remove_setting.
void add_settings_commands(CommandHandlers& handlers);

}  // namespace vmr::app
