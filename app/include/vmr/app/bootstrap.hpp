#pragma once
// The page initialisation script that hands the front end what it needs
// before its first script: window.__VMR_BOOTSTRAP__ with platform, language,
// start-up file, settings and capabilities, plus the timing reporter when
// start-up tracing is on.
#include <optional>
#include <string>

#include "vmr/app/settings_store.hpp"

namespace vmr::app {

struct BootstrapInputs {
  std::optional<std::string> install_language;
  std::optional<std::string> startup_file;
  SettingsMap settings;
  bool tracing = false;
};

// The compact JSON object, members in their fixed order.
std::string bootstrap_json(const BootstrapInputs& inputs);
std::string bootstrap_script(const BootstrapInputs& inputs);

}  // namespace vmr::app
