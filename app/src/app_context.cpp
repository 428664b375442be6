#include "vmr/app/app_context.hpp"

namespace vmr::app {

AppContext generated_app_context(const AssetTable& assets) {
  return AppContext{kProductName, VMR_VERSION, kApplicationId, "main", &assets};
}

}  // namespace vmr::app
