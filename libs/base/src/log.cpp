/*
 * Passes log messages to one process-wide sink, kept in an atomic pointer so that it can be
 * replaced while other threads write. The sink at the start prints lines such as "[WARN] target:
 * message" to stderr.
 */
#include "vmr/base/log.hpp"

#include <atomic>
#include <cstdio>

namespace vmr::log {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
  }
  return "INFO";
}

namespace {

void stderr_sink(Level level, std::string_view target, std::string_view message) {
  const std::string_view name = level_name(level);
  std::fprintf(stderr, "[%.*s] %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(target.size()), target.data(), static_cast<int>(message.size()),
               message.data());
}

std::atomic<Sink> current{&stderr_sink};

}  // namespace

Sink set_sink(Sink sink) {
  // Null puts the stderr sink back, so write has a function to call.
  return current.exchange(sink ? sink : &stderr_sink);
}

void write(Level level, std::string_view target, std::string_view message) {
  current.load()(level, target, message);
}

}  // namespace vmr::log
