/*
 * Asks the release feed for the latest release and turns the reply into an UpdateCheckResult.
 * fetch_latest_release collects the body under a size cap, sorts failures by how far the request
 * got, and hands a parsed reply to read_release, which compares versions and picks a download.
 * Failures take the same result type through failed, so a caller tells them apart by the error
 * member alone. The two installer name tests are also used by the offline scan, so a new file kind
 * added there affects both.
 */
#include "release_check.hpp"

#include "http_client.hpp"
#include "network_diagnosis.hpp"
#include "version.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/app/command_answers.hpp"

namespace vmr::app::updates {

namespace {

// A missing key, a value of another type and a parent that is no object all read as absent. A
// release whose "body" is null therefore yields empty notes rather than an exception.
std::optional<std::string> text_field(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The running version is also given as the latest, so a failed check reads as "nothing newer" to
// code that compares the two and has_update keeps its default of false.
UpdateCheckResult failed(const UpdateEndpoints& endpoints, std::string error) {
  UpdateCheckResult r;
  r.current_version = endpoints.current_version;
  r.latest_version = endpoints.current_version;
  r.release_url = endpoints.release_page_url;
  r.error = std::move(error);
  return r;
}

// The first asset in the feed's order that fits is taken, whether program or package. An asset
// with a fitting name but no https address is passed over and the search goes on.
std::optional<std::string> pick_installer(const nlohmann::json& release) {
  if (!release.is_object()) return std::nullopt;
  const auto assets = release.find("assets");
  if (assets == release.end() || !assets->is_array()) return std::nullopt;
  for (const auto& asset : *assets) {
    if (!asset.is_object()) continue;
    const std::string name = ascii_lower(text_field(asset, "name").value_or(""));
    const std::string url = text_field(asset, "browser_download_url").value_or("");
    // Only an https address is offered: nothing is downloaded over anything else.
    if (is_https_url(url) && (is_program_installer_name(name) || is_package_installer_name(name)))
      return url;
  }
  return std::nullopt;
}

}  // namespace

bool is_program_installer_name(std::string_view lower_name) {
  return lower_name.ends_with(".appimage");
}

bool is_package_installer_name(std::string_view lower_name) {
  return lower_name.ends_with(".deb");
}

// Works on any JSON value because each lookup tolerates a wrong shape; an array, say, gives no
// download, empty notes and the configured release page.
UpdateCheckResult read_release(const nlohmann::json& release, const UpdateEndpoints& endpoints) {
  UpdateCheckResult r;
  const std::string tag = text_field(release, "tag_name").value_or("");
  r.current_version = endpoints.current_version;
  r.latest_version = version_of_tag(tag);
  // Only a strictly newer version counts, so running 1.5.0 with 1.5.0 or 1.4.0 published is no
  // update. An empty version is ruled out before the comparison.
  r.has_update = !r.latest_version.empty() &&
                 compare_versions(r.latest_version, endpoints.current_version) == 1;
  const auto page = text_field(release, "html_url");
  // The feed's page address is used only if is_http_url accepts it, so another scheme never
  // reaches the user as a link.
  r.release_url = page && is_http_url(*page) ? *page : endpoints.release_page_url;
  r.download_url = pick_installer(release);
  r.release_name = text_field(release, "name").value_or(tag);
  r.release_notes = text_field(release, "body").value_or("");
  r.published_at = text_field(release, "published_at");
  return r;
}

UpdateCheckResult fetch_latest_release(const UpdateEndpoints& endpoints) {
  HttpRequest request{endpoints.feed_url, endpoints.user_agent,
                      {"Accept: application/vnd.github+json"}, endpoints.check_timeout_ms,
                      endpoints.ca_file};
  std::string body;
  bool too_large = false;
  HttpHandlers handlers;
  handlers.on_chunk = [&](std::string_view chunk) {
    // body never exceeds the cap, so the subtraction cannot wrap. With 4194304 allowed and 4194000
    // held, 304 bytes of room remain and a chunk of 305 is refused whole: too_large is set and
    // false is returned.
    if (chunk.size() > kMaxFeedBytes - body.size()) return !(too_large = true);
    body.append(chunk);
    return true;
  };
  const HttpOutcome outcome = http_get(request, handlers);
  // Without an answer the client's text is all there is, so this branch alone goes through the
  // filtering diagnosis. The later failures come from a server that did reply.
  if (!outcome.answered) return failed(endpoints, send_error_text(outcome.error));
  if (outcome.status < 200 || outcome.status > 299)
    return failed(endpoints, "HTTP " + std::to_string(outcome.status));
  // Tested before ok() so that the size is named as the reason, not whatever error the broken-off
  // transfer left behind.
  if (too_large)
    return failed(endpoints,
                  "release feed answer larger than " + std::to_string(kMaxFeedBytes) + " bytes");
  if (!outcome.ok()) return failed(endpoints, outcome.error);
  const auto release = json::parse_value_tree(body);
  if (!release) return failed(endpoints, release.error().display());
  return read_release(*release, endpoints);
}

const json::RecordDescriptor<UpdateCheckResult>& update_check_result_descriptor() {
  using R = UpdateCheckResult;
  // One instance serves all calls, and optional members that are absent leave their keys out
  // instead of writing null.
  static const json::RecordDescriptor<R> d(
      "struct UpdateCheckResult", {
                                      json::required<&R::has_update>("hasUpdate"),
                                      json::required<&R::current_version>("currentVersion"),
                                      json::required<&R::latest_version>("latestVersion"),
                                      json::required<&R::release_name>("releaseName"),
                                      json::required<&R::release_notes>("releaseNotes"),
                                      json::required<&R::release_url>("releaseUrl"),
                                      json::optional<&R::download_url>("downloadUrl").omit_when_absent(),
                                      json::optional<&R::published_at>("publishedAt").omit_when_absent(),
                                      json::optional<&R::error>("error").omit_when_absent(),
                                  });
  return d;
}

std::string write_update_check_result(const UpdateCheckResult& result) {
  return answer_record_or<UpdateCheckResultReader>(result, "{}");
}

}  // namespace vmr::app::updates
