#include "maintenance_commands.hpp"

namespace vmr::app {

void add_log_commands(CommandHandlers&) {}

}  // namespace vmr::app
