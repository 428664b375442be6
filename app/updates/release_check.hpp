#pragma once
// The update check: the latest release's record from the feed, compared
// with the running version. It never fails; a failure is told inside the
// answer, which then still carries the running version and the release page.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "update_endpoints.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app::updates {

struct UpdateCheckResult {
  bool has_update = false;
  std::string current_version;
  std::string latest_version;
  std::string release_name;
  std::string release_notes;
  std::string release_url;
  std::optional<std::string> download_url;
  std::optional<std::string> published_at;
  std::optional<std::string> error;
};

// The largest feed answer read.
inline constexpr std::size_t kMaxFeedBytes = std::size_t{4} << 20;

UpdateCheckResult fetch_latest_release(const UpdateEndpoints& endpoints);

// The answer read from the feed's value (any JSON value).
UpdateCheckResult read_release(const nlohmann::json& release, const UpdateEndpoints& endpoints);

// The installer kinds of this platform, by the name's ASCII lower-case end:
// a program started directly, and a package handed to the desktop.
bool is_program_installer_name(std::string_view lower_name);
bool is_package_installer_name(std::string_view lower_name);

// The answer's record: its keys in its table's order, the absent optional
// members left out.
const json::RecordDescriptor<UpdateCheckResult>& update_check_result_descriptor();
using UpdateCheckResultReader = json::RecordOf<UpdateCheckResult, &update_check_result_descriptor>;

std::string write_update_check_result(const UpdateCheckResult& result);

}  // namespace vmr::app::updates
