#pragma once
// The release feed's fixed facts: where the project's repository lives on
// its hosting service. The update check's feed address, the release page and
// the about screen's repository page are all made from these.
#include <string>
#include <string_view>

namespace vmr::app::release {

inline constexpr std::string_view kApiHost = "api.github.com";
inline constexpr std::string_view kWebHost = "github.com";
inline constexpr std::string_view kOwner = "velmora";
inline constexpr std::string_view kName = "velmora";

// The public half of the release key, in minisign's public-key form. Only
// installers signed with its secret half are registered or started; the
// secret half is kept by the release signer, never in the repository.
inline constexpr std::string_view kReleasePublicKey =
    "RWQ11xK+tgMZNTjPZubjZOufqxbCj9j2eSGCu+ZQ+0OlyTIGCZGcc+Jc";

// The repository's page: "https://" WEB_HOST "/" OWNER "/" NAME.
inline std::string repo_url() {
  std::string url = "https://";
  url += kWebHost;
  url += '/';
  url += kOwner;
  url += '/';
  url += kName;
  return url;
}

}  // namespace vmr::app::release
