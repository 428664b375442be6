/*
 * Checks which status, body and headers the embedded asset table yields for a path, and which
 * content type an extension gets.
 */
#include "vmr/app/asset_server.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

TEST(AssetServer, ServesTheEmbeddedPageWithItsPolicy) {
  const AssetTable& table = placeholder_asset_table();
  ASSERT_FALSE(table.files.empty());
  EXPECT_TRUE(std::is_sorted(
      table.files.begin(), table.files.end(),
      [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.path < b.path; }));
  const SchemeResponse index = serve_app_asset(table, "/index.html");
  ASSERT_EQ(index.status, 200);
  EXPECT_EQ(index.body,
            testing::read_text(std::string(VMR_SOURCE_DIR) + "/app/placeholder/index.html"));
  // The index carries a content type and its policy; the script below has a single header, so the
  // policy goes with the page alone.
  ASSERT_EQ(index.headers.size(), 2u);
  EXPECT_EQ(index.headers[0].second, "text/html; charset=utf-8");
  EXPECT_EQ(index.headers[1], std::make_pair(std::string("Content-Security-Policy"),
                                             std::string(table.index_policy)));
  // The bare root gives the index body, while a slash after a file name is a 404.
  EXPECT_EQ(serve_app_asset(table, "/").body, index.body);
  const SchemeResponse script = serve_app_asset(table, "/placeholder.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.headers.size(), 1u);
  EXPECT_EQ(serve_app_asset(table, "/missing.js").status, 404);
  EXPECT_EQ(serve_app_asset(table, "/index.html/").status, 404);
}

TEST(AssetServer, ContentTypesByExtension) {
  EXPECT_EQ(content_type_for("/renderer.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/icon.png"), "image/png");
  EXPECT_EQ(content_type_for("/assets/fonts/ui/a.woff2"), "font/woff2");
  // An extension without a type of its own falls back to plain bytes.
  EXPECT_EQ(content_type_for("/x.bin"), "application/octet-stream");
}

}  // namespace
}  // namespace vmr::app
