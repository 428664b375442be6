#pragma once
// Endpoints that point every update service at a loopback test server and
// trust its certificate and a test signer's key.
#include <string>

#include "https_test_server.hpp"
#include "test_signer.hpp"
#include "update_endpoints.hpp"

namespace vmr::app::testing {

inline updates::UpdateEndpoints test_endpoints(const HttpsTestServer& server,
                                               const TestSigner& signer) {
  updates::UpdateEndpoints e;
  e.current_version = "0.37.0";
  e.user_agent = "Velmora/0.37.0";
  e.feed_url = server.url("/repos/owner/name/releases/latest");
  e.release_page_url = "https://example.org/owner/name/releases";
  e.ca_file = server.ca_file();
  e.key = signer.key();
  return e;
}

}  // namespace vmr::app::testing
