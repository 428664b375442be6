#pragma once
// The process's log: libraries write lines with a level and a target (the
// part of the program that speaks, such as "vmr_core::transaction"); the
// program installs the sink that stores them. Until then lines go to stderr.
#include <string_view>

namespace vmr::log {

enum class Level { Error, Warn, Info, Debug };

// "ERROR", "WARN", "INFO" or "DEBUG", as log lines show the level.
std::string_view level_name(Level level);

using Sink = void (*)(Level level, std::string_view target, std::string_view message);

// Installs `sink` (nullptr restores the stderr sink) and returns the one it replaced.
Sink set_sink(Sink sink);

void write(Level level, std::string_view target, std::string_view message);

}  // namespace vmr::log
