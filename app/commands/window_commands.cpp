#include "maintenance_commands.hpp"

namespace vmr::app {

void add_window_commands(CommandHandlers&) {}

}  // namespace vmr::app
