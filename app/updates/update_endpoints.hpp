#pragma once
// Everything the update services take from outside themselves, in one
// record: the commands pass the compiled-in production values, tests and
// the probe their own. Nothing read at run time (environment, settings,
// options of the program) changes the feed or the key.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "installer_signature.hpp"

namespace vmr::app::updates {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct UpdateEndpoints {
  std::string current_version;
  std::string user_agent;
  std::string feed_url;          // the latest release's record
  std::string release_page_url;  // every release, for download by hand
  // Trusted roots in place of the system's store.
  std::optional<std::filesystem::path> ca_file;
  long check_timeout_ms = 8'000;
  long download_timeout_ms = 300'000;
  std::uint64_t size_cap = std::uint64_t{512} << 20;
  Clock clock = [] { return std::chrono::steady_clock::now(); };
  ReleaseKey key;
};

}  // namespace vmr::app::updates
