/*
 * Runs the release check against a loopback HTTPS server and looks at the result it returns. A
 * test puts an answer on the feed path, calls fetch_latest_release with endpoints that point
 * there, and compares the fields or the written JSON. The running version is 0.37.0 throughout, so
 * a tag is an update when it orders above that. Feeds that parse but hold no release are kept
 * apart from real failures: the former give empty versions and no error, the latter an error and
 * the running version as the latest.
 */
#include <gtest/gtest.h>

#include "release_check.hpp"
#include "test_endpoints.hpp"

namespace vmr::app::updates {
namespace {

using testing::TestResponse;

class UpdateCheck : public ::testing::Test {
 protected:
  testing::HttpsTestServer server;
  testing::TestSigner signer;
  // Built from server and signer, so it must be declared after both: members are initialised in
  // declaration order, and the feed address needs the port the server has already taken.
  UpdateEndpoints endpoints = testing::test_endpoints(server, signer);
  const std::string feed_path = "/repos/owner/name/releases/latest";

  UpdateCheckResult check_feed(std::string body, int status = 200) {
    TestResponse r;
    r.status = status;
    r.body = std::move(body);
    // The route is in place before the check runs. Calling this again puts a new answer on the
    // same path, so one test can go through many feeds.
    server.route(feed_path, r);
    return fetch_latest_release(endpoints);
  }
};

TEST_F(UpdateCheck, ReadsTheRelease) {
  const auto r = check_feed(R"({"tag_name":"v0.38.0","name":"Velmora 0.38","body":"notes",
      "html_url":"https://example.org/r/0.38","published_at":"2026-01-01T00:00:00Z",
      "assets":[{"name":"Velmora-0.38.0-x86_64.AppImage",
                 "browser_download_url":"https://example.org/a.AppImage"}]})");
  EXPECT_EQ(write_update_check_result(r),
            R"({"hasUpdate":true,"currentVersion":"0.37.0","latestVersion":"0.38.0",)"
            R"("releaseName":"Velmora 0.38","releaseNotes":"notes",)"
            R"("releaseUrl":"https://example.org/r/0.38",)"
            R"("downloadUrl":"https://example.org/a.AppImage",)"
            R"("publishedAt":"2026-01-01T00:00:00Z"})");
  // The check sends the user agent and the Accept header.
  const auto requests = server.requests();
  // One check makes exactly one request. The assertion stops the test here because the lines below
  // index the first element.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, feed_path);
  const auto& h = requests[0].headers;
  EXPECT_NE(std::ranges::find(h, "User-Agent: Velmora/0.37.0"), h.end());
  EXPECT_NE(std::ranges::find(h, "Accept: application/vnd.github+json"), h.end());
}

TEST_F(UpdateCheck, FieldsOfTheFeed) {
  // A named copy, as the table keeps c_str() pointers into it that must stay valid until the loop
  // ends.
  const std::string page = endpoints.release_page_url;
  // The latest version is the cleaned tag, but the name falls back to the tag as sent: "  V1 "
  // gives "1" and "  V1 ". A page address that isn't http or https is replaced by the release
  // page. A download must be https and have an installer's ending, so notes.txt, an ftp address
  // and a .sig are passed over and app.deb is taken.
  struct Case {
    const char* feed;
    bool has_update;
    const char *latest, *name, *url;
    std::optional<std::string> download;
  } cases[] = {
      {R"({"tag_name":"0.37.0"})", false, "0.37.0", "0.37.0", page.c_str(), std::nullopt},
      {R"({"tag_name":"  V1 "})", true, "1", "  V1 ", page.c_str(), std::nullopt},
      {R"({"tag_name":"v0.38.0","name":null})", true, "0.38.0", "v0.38.0", page.c_str(),
       std::nullopt},
      {R"x({"tag_name":"v0.38.0","html_url":"javascript:alert(1)"})x", true, "0.38.0", "v0.38.0",
       page.c_str(), std::nullopt},
      {R"({"tag_name":"v0.38.0","html_url":" http://example.org/r "})", true, "0.38.0",
       "v0.38.0", " http://example.org/r ", std::nullopt},
      {R"({"tag_name":"v2","assets":[{"name":"notes.txt","browser_download_url":"https://e/n"},
          {"name":"Setup.AppImage","browser_download_url":"ftp://e/s"},
          {"name":"app.deb","browser_download_url":"https://e/app.deb"}]})",
       true, "2", "v2", page.c_str(), "https://e/app.deb"},
      // An http asset listed first is passed over for the https one.
      {R"({"tag_name":"v2","assets":[7,{"name":"a.AppImage","browser_download_url":"http://e/a"},
          {"name":"b.AppImage","browser_download_url":"https://e/b"}]})",
       true, "2", "v2", page.c_str(), "https://e/b"},
      {R"({"tag_name":"v2","assets":[{"name":".AppImage","browser_download_url":"https://e/x"}]})",
       true, "2", "v2", page.c_str(), "https://e/x"},
      {R"({"tag_name":"v2","assets":[{"name":"x.AppImage.sig","browser_download_url":"https://e/s"}]})",
       true, "2", "v2", page.c_str(), std::nullopt},
      // JSON, but not a release: no update and no error.
      {R"([1,2])", false, "", "", page.c_str(), std::nullopt},
      {R"({"tag_name":7})", false, "", "", page.c_str(), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto r = check_feed(c.feed);
    EXPECT_EQ(r.has_update, c.has_update) << c.feed;
    EXPECT_EQ(r.latest_version, c.latest) << c.feed;
    EXPECT_EQ(r.release_name, c.name) << c.feed;
    EXPECT_EQ(r.release_url, c.url) << c.feed;
    EXPECT_EQ(r.download_url, c.download) << c.feed;
    // Even the feeds that are no release must leave the error unset.
    EXPECT_EQ(r.error, std::nullopt) << c.feed;
  }
}

TEST_F(UpdateCheck, FailuresAreToldInTheAnswer) {
  // The body is valid JSON, so the error comes from the status alone.
  const auto r = check_feed("{}", 404);
  EXPECT_EQ(write_update_check_result(r),
            R"({"hasUpdate":false,"currentVersion":"0.37.0","latestVersion":"0.37.0",)"
            R"("releaseName":"","releaseNotes":"","releaseUrl":"https://example.org/owner/name/releases",)"
            R"("error":"HTTP 404"})");
  const auto not_json = check_feed("<html>");
  ASSERT_TRUE(not_json.error);
  // The parser's wording is not fixed here, only that there is some.
  EXPECT_FALSE(not_json.error->empty());
  EXPECT_EQ(not_json.latest_version, "0.37.0");
}

TEST_F(UpdateCheck, UntrustedCertificateIsDiagnosedAsAFilter) {
  server.route(feed_path, TestResponse{});
  // With no CA file given, the check falls back to the system's store and the handshake fails
  // before a request is sent.
  endpoints.ca_file.reset();  // the system's store does not know the test server
  const auto r = fetch_latest_release(endpoints);
  EXPECT_EQ(r.error,
            "שגיאת אבטחת תעודת SSL מול שרת העדכונים (סינון אתרים פעיל / תעודה מקומית). בדקו "
            "שתעודת השורש של ספק הסינון מותקנת במאגר התעודות של המערכת, או הורידו עדכון אופליין.");
  EXPECT_TRUE(server.requests().empty());  // nothing was sent over the refused connection
}

TEST_F(UpdateCheck, SilentServerTimesOut) {
  TestResponse silent;
  silent.silent = true;
  server.route(feed_path, silent);
  // Keeps the wait short, as the server will read the request and never answer.
  endpoints.check_timeout_ms = 200;
  const auto r = fetch_latest_release(endpoints);
  ASSERT_TRUE(r.error);
  // Only the start of the message is compared; the rest may vary from run to run.
  EXPECT_TRUE(r.error->starts_with("Operation timed out after")) << *r.error;
  EXPECT_FALSE(r.has_update);
}

TEST_F(UpdateCheck, RedirectsOnlyToHttps) {
  TestResponse moved;
  // A redirect to plain http ends in an error, with the feed request the only one the server has
  // seen.
  moved.status = 302;
  moved.headers = {"Location: http://127.0.0.1:1/feed"};
  server.route(feed_path, moved);
  const auto r = fetch_latest_release(endpoints);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(server.requests().size(), 1u);

  TestResponse to_https;
  to_https.status = 302;
  // The target is the same server over https, so its certificate is trusted and the second answer
  // is read: 0.40.0 comes from /feed2.
  to_https.headers = {"Location: " + server.url("/feed2")};
  server.route(feed_path, to_https);
  TestResponse feed;
  feed.body = R"({"tag_name":"v0.40.0"})";
  server.route("/feed2", feed);
  EXPECT_EQ(fetch_latest_release(endpoints).latest_version, "0.40.0");
}

TEST_F(UpdateCheck, FeedLargerThanTheBoundIsRefused) {
  TestResponse big;
  // One byte above the limit, the smallest size that must be refused. The body is generated, so no
  // large string is built.
  big.generated_size = kMaxFeedBytes + 1;
  server.route(feed_path, big);
  const auto r = fetch_latest_release(endpoints);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.latest_version, "0.37.0");
}

}  // namespace
}  // namespace vmr::app::updates
