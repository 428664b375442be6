/*
 * Checks how font files reach the page: which request origins are accepted, how a URL path is
 * turned into a file of the fonts folder, and how a file name is turned into such a URL. The last
 * two must undo each other, so a name with Hebrew letters, a space and a plus sign is sent through
 * both. The test of system fonts stands apart and reads family names through a fontconfig
 * configuration it writes itself.
 */
#include "vmr/app/font_assets.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/app/system_fonts.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

TEST(FontAssetOrigin, AcceptedAndRefused) {
  struct Case {
    std::optional<std::string> origin;
    bool accepted;
  } cases[] = {
      {std::nullopt, true},
      {" NULL ", true},
      {"vmr-app://localhost", true},
      {"HTTP://VMR-APP.LOCALHOST", true},
      {"https://vmr-app.localhost", true},
      {"http://localhost", true},
      {"http://localhost:1420", true},
      {"http://127.0.0.1:5173", true},
      {"\xC3\xA9", true},  // not printable ASCII: counts as no header
      {"   ", false},
      {"", false},
      {"http://127.0.0.1", false},
      {"https://localhost", false},
      {"http://localhost.evil.example", false},
      {"https://example.org", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_accepted_asset_origin(c.origin), c.accepted) << c.origin.value_or("(none)");
}

// Two kinds of refusal are kept apart. A malformed name, a wrong extension or a missing file gives
// 404; a well-formed name that exists but leads out of the folder, or is no regular file, gives
// 403.
TEST(FontAssetServer, PathsNamesAndContainment) {
  testing::TempDir dir;
  const fs::path fonts = dir.path / "fonts";
  testing::write_text(fonts / "My Font.TTF", "ttf-bytes");
  testing::write_text(fonts / "a.woff2", "w2");
  testing::write_text(fonts / "b.woff", "w1");
  testing::write_text(fonts / "c.otf", "otf");
  testing::write_text(fonts / "a..b.ttf", "x");
  testing::write_text(dir.path / "outside.ttf", "secret");
  // The link's own name passes the name checks, so it is refused only once its target is resolved.
  fs::create_symlink(dir.path / "outside.ttf", fonts / "escape.ttf");
  fs::create_directories(fonts / "folder.ttf");
  struct Case {
    std::string path;
    int status;
    std::string type;
  } cases[] = {
      {"/fonts/My%20Font.TTF", 200, "font/ttf"},
      {"/fonts/a.woff2", 200, "font/woff2"},
      {"/fonts/b.woff", 200, "font/woff"},
      {"/fonts/c.otf", 200, "font/otf"},
      {"/fonts/", 404, ""},
      {"/fonts", 404, ""},
      {"", 404, ""},
      {"/fonts/a/b.ttf", 404, ""},
      {"/fonts/..%2Fx.ttf", 404, ""},
      {"/fonts/%2E%2E%5Cx.ttf", 404, ""},
      {"/fonts/%2e%2e%2foutside.ttf", 404, ""},
      {"/fonts/a..b.ttf", 404, ""},
      {"/fonts/bad%2.ttf", 404, ""},
      {"/fonts/bad%", 404, ""},
      {"/fonts/%FF.ttf", 404, ""},
      {"/fonts/%00.ttf", 404, ""},
      {"/fonts/readme.txt", 404, ""},
      {"/fonts/missing.ttf", 404, ""},
      {"/fonts/escape.ttf", 403, ""},
      {"/fonts/folder.ttf", 403, ""},
  };
  for (const auto& c : cases) {
    const SchemeResponse r = serve_font_asset(fonts, c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    // The headers are compared by position, so their order is part of what is checked.
    if (c.status == 200) {
      ASSERT_EQ(r.headers.size(), 3u);
      EXPECT_EQ(r.headers[0], std::make_pair(std::string("Content-Type"), c.type));
      EXPECT_EQ(r.headers[1],
                std::make_pair(std::string("Cache-Control"), std::string("private, max-age=3600")));
      EXPECT_EQ(r.headers[2],
                std::make_pair(std::string("Access-Control-Allow-Origin"), std::string("*")));
    } else {
      EXPECT_TRUE(r.headers.empty() && r.body.empty()) << c.path;
    }
  }
  EXPECT_EQ(serve_font_asset(fonts, "/fonts/My%20Font.TTF").body, "ttf-bytes");
  EXPECT_EQ(serve_font_asset(dir.path / "no-fonts", "/fonts/a.ttf").status, 404);
}

// Letters, digits, hyphen, underscore, dot and tilde stay as they are; other bytes are escaped one
// by one, so the two UTF-8 bytes of א become %D7%90. The percent sign itself becomes %25, without
// which decoding would be ambiguous.
TEST(FontAssetUrl, EncodesEveryReservedByte) {
  EXPECT_EQ(font_asset_url("My Font.ttf"), "vmr-asset://localhost/fonts/My%20Font.ttf");
  EXPECT_EQ(font_asset_url("א-b_c~d.ttf"), "vmr-asset://localhost/fonts/%D7%90-b_c~d.ttf");
  EXPECT_EQ(font_asset_url("a+b%.ttf"), "vmr-asset://localhost/fonts/a%2Bb%25.ttf");
  // Every name the server accepts comes back through its URL.
  testing::TempDir dir;
  const std::string name = "שם גופן+1.otf";
  testing::write_text(dir.path / name, "x");
  // The server takes the path alone, so the scheme and host are cut off before the URL is handed
  // back.
  const std::string url = font_asset_url(name);
  EXPECT_EQ(
      serve_font_asset(dir.path, url.substr(std::string("vmr-asset://localhost").size())).status,
      200);
}

TEST(SystemFonts, FamiliesFromAFixtureConfiguration) {
  testing::TempDir dir;
  const fs::path conf = dir.path / "fonts.conf";
  // The configuration names a single font folder, so fonts installed on the machine cannot change
  // the list, and the cache goes to the temporary folder.
  testing::write_text(
      conf,
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>" +
          std::string(VMR_SOURCE_DIR) + "/assets/fonts</dir>\n<cachedir>" +
          (dir.path / "cache").string() + "</cachedir>\n</fontconfig>\n");
  const auto families = list_system_font_families(conf);
  EXPECT_EQ(families, (std::vector<std::string>{"David Libre", "Frank Ruhl Libre",
                                                "Noto Rashi Hebrew", "Noto Serif Hebrew"}));
  // A configuration that cannot be read gives an empty list, not the machine's own fonts.
  EXPECT_TRUE(list_system_font_families(dir.path / "missing.conf").empty());
}

}  // namespace
}  // namespace vmr::app
