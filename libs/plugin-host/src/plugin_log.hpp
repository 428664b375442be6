#pragma once
// The plugin host's diagnostics, under one log target.
#include <string_view>

#include "vmr/base/log.hpp"

namespace vmr::plugins {

inline constexpr std::string_view kLogTarget = "vmr_plugin_host";

inline void log_plugin(log::Level level, std::string_view message) {
  log::write(level, kLogTarget, message);
}

}  // namespace vmr::plugins
