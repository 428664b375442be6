#include "maintenance_commands.hpp"

namespace vmr::app {

void add_font_commands(CommandHandlers&) {}

}  // namespace vmr::app
