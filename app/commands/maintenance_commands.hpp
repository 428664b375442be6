#pragma once
// The maintenance commands of the settings dialog, the missing-fonts dialog,
// the title bar and the about screen: user fonts, logs, the window, the
// outside opener, the program's facts and the echoes. A file per family.
#include "vmr/app/dispatcher.hpp"

namespace vmr::app {

void add_font_commands(CommandHandlers& handlers);
void add_log_commands(CommandHandlers& handlers);
void add_window_commands(CommandHandlers& handlers);
void add_echo_commands(CommandHandlers& handlers);
void add_app_info_commands(CommandHandlers& handlers);

inline void add_maintenance_commands(CommandHandlers& handlers) {
  add_font_commands(handlers);
  add_log_commands(handlers);
  add_window_commands(handlers);
  add_echo_commands(handlers);
  add_app_info_commands(handlers);
}

}  // namespace vmr::app
