/*
 * Fills the application context from build-time constants and a pointer to the caller's asset
 * table, which must outlive the context.
 */
#include "vmr/app/app_context.hpp"

namespace vmr::app {

std::string_view program_version() {
  return VMR_VERSION;
}

AppContext generated_app_context(const AssetTable& assets) {
  return AppContext{kProductName, program_version(), kApplicationId, "main", &assets};
}

}  // namespace vmr::app
