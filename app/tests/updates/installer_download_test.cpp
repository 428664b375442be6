/*
 * Drives the update installer download from address to finished file against a local HTTPS server,
 * and checks the naming and progress arithmetic on their own. The fixture holds the server, a
 * signing key, a temporary data folder and recorders for progress events and registered paths. A
 * test usually routes an installer and its signature with serve(), may swap the clock or the size
 * cap in the shared endpoints, then calls download() and inspects the result, the updates folder
 * and the recorders. A successful run has to leave the installer with its signature beside it,
 * while a refused one must leave no file behind.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "installer_download.hpp"
#include "shell_fixture.hpp"
#include "signature_faults.hpp"
#include "test_endpoints.hpp"
#include "vmr/app/headless_platform.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::app::updates {
namespace {

namespace fs = std::filesystem;
using testing::TestResponse;

// The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read as
// part of the escape. Four magic bytes and 60 filler bytes make 64, which the sizes expected
// further down build on: 64 + 300,000 = 300,064.
const std::string kElf = std::string("\x7f" "ELF") + std::string(60, '\x02');

// Computes the expected hash directly with OpenSSL, so the sha256 in the result is compared with a
// value the downloader had no part in.
std::string sha256_hex(std::string_view bytes) {
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Each byte gives two lower-case digits, high half first: 0x7f picks indexes 7 and 15 and
  // becomes "7f".
  for (unsigned i = 0; i < n; ++i) (out += kHex[d[i] >> 4]) += kHex[d[i] & 15];
  return out;
}

// Members are initialised in declaration order. The endpoints are built from server and signer,
// and folder from data, so those three must stay above them. GoogleTest constructs a new fixture
// for each test, so routes, clocks and recorded events don't carry over.
class InstallerDownload : public ::testing::Test {
 protected:
  testing::HttpsTestServer server;
  testing::TestSigner signer;
  testing::TempDir data;
  UpdateEndpoints endpoints = testing::test_endpoints(server, signer);
  RecordingEvents events;
  // Paths handed to the download's callback: the final path after a success, nothing after a
  // refusal.
  std::vector<fs::path> registered;
  // Not created here, because several tests take its absence as the sign that a download was
  // refused before anything was written.
  fs::path folder = data.path / "updates";

  // Serves the installer at `path` and its signature beside it.
  void serve(const std::string& path, const std::string& content,
             testing::SignatureCase signature = testing::SignatureCase::kGood,
             bool announce = true) {
    TestResponse r;
    r.body = content;
    // Without an announced length the client can't know the size beforehand, so the cap and the
    // progress figures have to rest on the bytes received.
    r.announce_length = announce;
    server.route(path, r);
    // Takes what follows the last slash, so "/releases/download/v1/My%20Setup.AppImage" passes
    // "My%20Setup.AppImage" to the signer, escape included.
    const std::string name = path.substr(path.rfind('/') + 1);
    // When the case yields no text, no route is added, and a signature routed earlier for the same
    // path is left as it was.
    if (auto text = testing::signature_for(signer, content, name, signature)) {
      TestResponse s;
      s.body = *text;
      server.route(path + ".sig", s);
    }
  }

  UpdateDownloadResult download(const std::string& url) {
    // Takes the parent data folder; the downloader itself is expected to add "updates" below it.
    return download_update_installer(endpoints, data.path, url, &events,
                                     [this](const fs::path& p) { registered.push_back(p); });
  }

  // Every name in the updates folder.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    std::error_code ec;
    // Opening a missing folder sets ec and skips the loop instead of throwing, so an empty list
    // means no files whether or not the folder was ever created.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; ++it)
      names.push_back(it->path().filename().string());
    // Directory iteration has no specified order, so the names are sorted before they are compared
    // with fixed lists.
    std::ranges::sort(names);
    return names;
  }

  // A clock that moves on by 120 ms at every reading, so that every chunk
  // is due an event.
  void tick_every_reading() {
    // The time lives behind a shared pointer because a lambda's by-value captures are const, and
    // because copies of the clock must all advance the same time.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    endpoints.clock = [now] { return *now += kProgressInterval; };
  }
};

TEST(InstallerNames, FromTheAddress) {
  // The query is cut off before the last slash is sought, so "a?b/c" gives "a" and not "c". An
  // unsuitable character becomes one underscore however many bytes it takes: three Hebrew letters,
  // six bytes in UTF-8, give three. The hash sign isn't treated as the start of a fragment but
  // replaced like the others. An empty last segment, "." and ".." can't name a file, so the
  // fallback name is used.
  struct Case {
    const char *url, *name;
  } cases[] = {
      {"https://e/releases/download/v1/My%20Setup.AppImage?x=1", "My_20Setup.AppImage"},
      {"https://e/releases/download/v1/", "Velmora-Setup.AppImage"},
      {"https://e/a/b.deb#frag", "b.deb_frag"},
      {"https://e/\xd7\xa1\xd7\xa4\xd7\xa8.deb", "___.deb"},
      {"https://e/..", "Velmora-Setup.AppImage"},
      {"https://e/.", "Velmora-Setup.AppImage"},
      {"https://e/a?b/c", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(installer_name(c.url), c.name) << c.url;
  // The suffix belongs to the path and goes in front of the query; at the very end it would only
  // change the value of x.
  EXPECT_EQ(signature_url("https://e/a.deb?x=1"), "https://e/a.deb.sig?x=1");
  EXPECT_EQ(signature_url("https://e/a.deb"), "https://e/a.deb.sig");
}

TEST(DownloadProgressValues, FromBytesAndTime) {
  using std::chrono::milliseconds;
  // 1,200,000 bytes in 0.12 s are 10,000,000 bytes per second. The remaining 1,200,000 would take
  // another 0.12 s, which is 0 in whole seconds.
  const auto p = progress_at(1'200'000, 2'400'000, milliseconds(120));
  EXPECT_EQ(write_progress(p),
            R"({"percent":50,"transferredBytes":1200000,"totalBytes":2400000,)"
            R"("speedBytesPerSec":10000000,"etaSeconds":0})");
  // Zero and negative times are raised to 0.05 s, which rules out a division by zero: 100 / 0.05 =
  // 2000.
  EXPECT_EQ(progress_at(100, 0, milliseconds(0)).speed, 2000u);  // at least 0.05 s
  EXPECT_EQ(progress_at(100, 0, milliseconds(-5)).speed, 2000u);
  // A total of 0 stands for an unknown length and gives 0 percent.
  EXPECT_EQ(progress_at(100, 0, milliseconds(1000)).percent, 0u);
  // 300 of 200 bytes would be 150 percent, so the value is capped.
  EXPECT_EQ(progress_at(300, 200, milliseconds(1000)).percent, 100u);
  // 1000 bytes remain at 100 bytes per second, hence 10 seconds.
  EXPECT_EQ(progress_at(100, 1100, milliseconds(1000)).eta, 10u);
}

TEST_F(InstallerDownload, OnlyHttpsAddressesAreFetched) {
  // Plain http is refused even for the loopback address. The folder must not appear either, so the
  // address has to be checked before any folder is made.
  for (const char* url : {"ftp://host/setup.AppImage", "http://127.0.0.1/x.AppImage", "",
                          "javascript:alert(1)"}) {
    const auto r = download(url);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error, kInvalidUrlText) << url;
    EXPECT_FALSE(fs::exists(folder)) << url;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(InstallerDownload, StreamsSignedInstallerIntoPlace) {
  const std::string content = kElf + std::string(300'000, 'p');
  serve("/releases/download/v1/My%20Setup.AppImage", content);
  tick_every_reading();
  // One entry for each event, telling whether the temporary file existed at that moment. This
  // works because the sink is called while the download is running.
  std::vector<bool> temporary_seen;
  struct Sink final : EventSink {
    std::function<void()> on_emit;
    std::vector<std::string> payloads;
    void emit(std::string_view event, std::string_view payload) override {
      EXPECT_EQ(event, kProgressEvent);
      payloads.emplace_back(payload);
      on_emit();
    }
  } sink;
  sink.on_emit = [&] { temporary_seen.push_back(fs::exists(folder / ".My_20Setup.AppImage.download.tmp")); };
  // Called directly and not through download(), because this test needs its own sink. The query in
  // the address must not reach the file name.
  const auto r = download_update_installer(
      endpoints, data.path, server.url("/releases/download/v1/My%20Setup.AppImage?x=1"), &sink,
      [this](const fs::path& p) { registered.push_back(p); });
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_EQ(r.file_path, folder / "My_20Setup.AppImage");
  EXPECT_EQ(testing::read_file(r.file_path), content);
  EXPECT_EQ(r.file_size, content.size());
  EXPECT_EQ(r.sha256, sha256_hex(content));
  EXPECT_EQ(registered, std::vector<fs::path>{r.file_path});
  EXPECT_EQ(folder_names(),
            (std::vector<std::string>{"My_20Setup.AppImage", "My_20Setup.AppImage.sig"}));
  // The events came while the temporary file was written, and the last one
  // (the final event) after it was renamed into place.
  ASSERT_GE(temporary_seen.size(), 2u);
  EXPECT_TRUE(temporary_seen.front());
  EXPECT_FALSE(temporary_seen.back());
  EXPECT_EQ(sink.payloads.back(),
            R"({"percent":100,"transferredBytes":300064,"totalBytes":300064,"speedBytesPerSec":0,"etaSeconds":0})");
  // The signature was fetched at the address with ".sig" before the query.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/releases/download/v1/My%20Setup.AppImage.sig?x=1");
  const std::string answer = write_download_result(r);
  EXPECT_NE(answer.find(R"("signatureVerified":true)"), std::string::npos) << answer;
}

TEST_F(InstallerDownload, SizeCapIsInclusive) {
  endpoints.size_cap = 1000;
  // Four magic bytes and 996 fillers make exactly 1000, the cap; over has 1001.
  const std::string exact = std::string("\x7f" "ELF") + std::string(996, 'x');
  const std::string over = exact + "y";
  serve("/announced.AppImage", over);
  auto r = download(server.url("/announced.AppImage"));
  EXPECT_EQ(r.error, kTooLargeText);
  EXPECT_FALSE(fs::exists(folder));  // refused at the headers

  // With no length in the headers, the excess shows only when byte 1001 arrives. Whatever was
  // written until then must be gone afterwards.
  serve("/unannounced.AppImage", over, testing::SignatureCase::kGood, false);
  r = download(server.url("/unannounced.AppImage"));
  EXPECT_EQ(r.error, kTooLargeText);
  EXPECT_TRUE(folder_names().empty());

  serve("/exact.AppImage", exact, testing::SignatureCase::kGood, false);
  r = download(server.url("/exact.AppImage"));
  EXPECT_TRUE(r.success) << r.error;
  EXPECT_EQ(r.file_size, 1000u);
}

TEST_F(InstallerDownload, ProgramsMustBeElfPackagesNeedNoMagic) {
  // The page is signed like the other contents, so its refusal as .AppImage comes from the missing
  // ELF magic; the same bytes pass as .deb. The one-byte and empty cases cover files shorter than
  // the magic.
  const std::string html = "<!doctype html><html><body>blocked</body></html>";
  struct Case {
    std::string path, content;
    std::string error;  // empty: accepted
  } cases[] = {
      {"/page.AppImage", html, std::string(kNotElfText)},
      {"/page.deb", html, ""},
      {"/one.AppImage", "\x7f", std::string(kNotElfText)},
      {"/empty.AppImage", "", std::string(kNotElfText)},
      {"/upper.APPIMAGE", kElf, ""},
  };
  // The cases share one folder, so the listing after the loop also shows that the refused ones
  // left neither an installer nor a signature.
  for (const Case& c : cases) {
    serve(c.path, c.content);
    const auto r = download(server.url(c.path));
    EXPECT_EQ(r.success, c.error.empty()) << c.path << ": " << r.error;
    EXPECT_EQ(r.error, c.error) << c.path;
  }
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"page.deb", "page.deb.sig", "upper.APPIMAGE",
                                                      "upper.APPIMAGE.sig"}));
}

TEST_F(InstallerDownload, StatusAndBrokenStreams) {
  // Nothing is routed at this path. The status has to be looked at before the folder is created.
  auto r = download(server.url("/missing.AppImage"));
  EXPECT_EQ(r.error, "HTTP 404");
  EXPECT_FALSE(fs::exists(folder));

  TestResponse cut;
  cut.body = kElf + std::string(200'000, 'c');
  // The stream ends after 100,000 of 200,064 bytes, so a partial file must be neither kept nor
  // registered.
  cut.cut_after = 100'000;
  server.route("/cut.AppImage", cut);
  r = download(server.url("/cut.AppImage"));
  EXPECT_FALSE(r.success);
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(folder_names().empty());
  EXPECT_TRUE(registered.empty());
}

TEST_F(InstallerDownload, EveryBadSignatureIsRefused) {
  const std::string content = kElf + std::string(1000, 's');
  for (const auto c : testing::kSignatureCases) {
    // The good case leaves an installer, a signature and a registered path; without this reset the
    // checks for emptiness in a later round would find them.
    fs::remove_all(folder);
    registered.clear();
    serve("/Velmora.AppImage", content, c);
    // An earlier round may have routed a signature at this address, so a 404 is put in its place.
    if (c == testing::SignatureCase::kMissing) {
      TestResponse gone;
      gone.status = 404;
      server.route("/Velmora.AppImage.sig", gone);
    }
    const auto r = download(server.url("/Velmora.AppImage"));
    if (c == testing::SignatureCase::kGood) {
      EXPECT_TRUE(r.success) << r.error;
      continue;
    }
    EXPECT_FALSE(r.success) << testing::case_name(c);
    EXPECT_EQ(r.error, kBadSignatureText) << testing::case_name(c);
    EXPECT_TRUE(folder_names().empty()) << testing::case_name(c);
    EXPECT_TRUE(registered.empty()) << testing::case_name(c);
  }
}

TEST_F(InstallerDownload, RedirectToHttpWritesNothing) {
  TestResponse moved;
  moved.status = 302;
  // The first address is https and passes the initial check, so the change to http has to be
  // caught while the redirect is followed.
  moved.headers = {"Location: http://127.0.0.1:1/x.AppImage"};
  server.route("/x.AppImage", moved);
  const auto r = download(server.url("/x.AppImage"));
  EXPECT_FALSE(r.success);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(InstallerDownload, ProgressFromTheInjectedClock) {
  // The clock stands still until 1,200,000 bytes are written, then reads
  // 0.12 s after the start: that chunk is due the first event.
  const std::string content = kElf + std::string(2'400'000 - kElf.size(), 'q');
  // Routes the installer and its signature; the route below then replaces the installer's response
  // only, with one that pauses halfway.
  serve("/q.AppImage", content);
  TestResponse paused;
  paused.body = content;
  paused.pause_after = 1'200'000;
  server.route("/q.AppImage", paused);
  const fs::path temporary = folder / ".q.AppImage.download.tmp";
  const auto start = std::chrono::steady_clock::now();
  // Until the temporary file exists, file_size sets ec and the clock reads start. From 1,200,000
  // bytes on it stays at start + 120 ms, so the interval elapses once and a single event precedes
  // the final one. The clock looks at the file on disk, so written bytes must be visible there
  // before it is read.
  endpoints.clock = [=] {
    std::error_code ec;
    const auto written = fs::file_size(temporary, ec);
    return !ec && written >= 1'200'000 ? start + kProgressInterval : start;
  };
  const auto r = download(server.url("/q.AppImage"));
  ASSERT_TRUE(r.success) << r.error;
  ASSERT_EQ(events.events.size(), 2u);
  EXPECT_EQ(events.events[0].second,
            R"({"percent":50,"transferredBytes":1200000,"totalBytes":2400000,)"
            R"("speedBytesPerSec":10000000,"etaSeconds":0})");
  EXPECT_EQ(events.events[1].second,
            R"({"percent":100,"transferredBytes":2400000,"totalBytes":2400000,)"
            R"("speedBytesPerSec":0,"etaSeconds":0})");
}

TEST_F(InstallerDownload, WithoutLengthPercentStaysZero) {
  const std::string content = kElf + std::string(200'000, 'n');
  serve("/n.AppImage", content, testing::SignatureCase::kGood, false);
  tick_every_reading();
  const auto r = download(server.url("/n.AppImage"));
  ASSERT_TRUE(r.success) << r.error;
  ASSERT_GE(events.events.size(), 2u);
  // Leaves out the last event, which alone knows the full size and is checked after the loop.
  for (std::size_t i = 0; i + 1 < events.events.size(); ++i) {
    const auto p = json::parse_value_tree(events.events[i].second);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)["percent"], 0);
    EXPECT_EQ((*p)["totalBytes"], 0);
    EXPECT_EQ((*p)["etaSeconds"], 0);
  }
  const auto last = json::parse_value_tree(events.events.back().second);
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)["percent"], 100);
  EXPECT_EQ((*last)["totalBytes"], content.size());
}

TEST_F(InstallerDownload, EventsAtMostEvery120Milliseconds) {
  // A clock that never moves: only the final event goes out.
  const auto frozen = std::chrono::steady_clock::now();
  endpoints.clock = [frozen] { return frozen; };
  serve("/f.AppImage", kElf + std::string(300'000, 'f'));
  ASSERT_TRUE(download(server.url("/f.AppImage")).success);
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_NE(events.events[0].second.find(R"("percent":100)"), std::string::npos);
}

TEST_F(InstallerDownload, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
  const fs::path target = data.path / "victim.txt";
  testing::write_text(target, "keep me");
  fs::create_directories(folder);
  // Writing through this link would overwrite the target, and renaming the link itself into place
  // would leave a link instead of an installer. The checks below cover both.
  fs::create_symlink(target, folder / ".p.AppImage.download.tmp");
  const std::string content = kElf + "planted";
  serve("/p.AppImage", content);
  const auto r = download(server.url("/p.AppImage"));
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_EQ(testing::read_text(target), "keep me");
  EXPECT_EQ(testing::read_file(folder / "p.AppImage"), content);
  EXPECT_FALSE(fs::is_symlink(folder / "p.AppImage"));
}

}  // namespace
}  // namespace vmr::app::updates
