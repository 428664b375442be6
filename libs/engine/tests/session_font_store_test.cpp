/*
 * Checks how the fonts of a package get their family names, how assets are selected by the prefix
 * of their key, and what ends up in the font store built for a session. Stores built with and
 * without a package are compared, so that an unusable font shows as no change and a real one as a
 * new custom face.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "vmr/engine/session_font_store.hpp"

namespace vmr::engine {
namespace {

TEST(SessionFontStore, FamilyNamesOfEmbeddedFonts) {
  struct Case {
    const char* key;
    const char* family;
  };
  // Folders and the last extension are dropped, so a.b.otf gives "a.b", while a leading dot starts
  // a name and not an extension. A key without a usable name, ".." or bytes that are not UTF-8,
  // falls back to EmbeddedFont.
  const Case cases[] = {
      {"fonts/Frank Ruhl.ttf", "Frank Ruhl"},
      {"fonts/.hidden", ".hidden"},
      {"fonts/..", "EmbeddedFont"},
      {"fonts/a/b/David_CLM.ttf", "David_CLM"},
      {"fonts/noext", "noext"},
      {"fonts/a.b.otf", "a.b"},
      {"fonts/\xff.ttf", "EmbeddedFont"},
  };
  for (const Case& c : cases) EXPECT_EQ(embedded_font_family(c.key), c.family) << c.key;
}

TEST(SessionFontStore, SelectorsByPrefixInKeyOrder) {
  PackageAssets p;
  // The prefix is compared with case, which leaves out Images/c.png; the bare key "images/" still
  // counts as an image.
  for (const char* key : {"images/b.png", "images/a.png", "Images/c.png", "fonts/x.ttf",
                          "ornaments/o.svg", "images/", "other"})
    p.assets[key] = {1};
  const auto keys = [](const std::vector<AssetRef>& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs) out.push_back(r.first);
    return out;
  };
  EXPECT_EQ(keys(select_image_assets(p)),
            (std::vector<std::string>{"images/", "images/a.png", "images/b.png"}));
  EXPECT_EQ(keys(select_font_assets(p)), (std::vector<std::string>{"fonts/x.ttf"}));
  EXPECT_EQ(keys(select_ornament_assets(p)), (std::vector<std::string>{"ornaments/o.svg"}));
}

TEST(SessionFontStore, UnusableFontsArePassedOver) {
  const typeset::FontStore base = build_session_font_store(std::nullopt, nullptr);
  EXPECT_TRUE(base.custom_faces.empty());
  PackageAssets p;
  p.assets["fonts/Broken.ttf"] = {0, 1, 2};
  // Neither the missing folder nor the three bytes that are no font stop the build; the store has
  // as many faces as the base.
  const typeset::FontStore with_package =
      build_session_font_store(std::filesystem::path("/nonexistent-fonts-folder"), &p);
  EXPECT_TRUE(with_package.custom_faces.empty());
  EXPECT_EQ(with_package.faces.size(), base.faces.size());
}

}  // namespace
}  // namespace vmr::engine

namespace vmr::engine {
namespace {

TEST(SessionFontStore, EmbeddedFontIsFiledUnderItsKeysStem) {
  std::ifstream in(std::string(VMR_SOURCE_DIR) + "/assets/fonts/DavidLibre-Regular.ttf",
                   std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A font file that cannot be opened reads as empty, so the test stops here and not at a
  // misleading failure further down.
  ASSERT_FALSE(bytes.empty());
  PackageAssets p;
  p.assets["fonts/My David.ttf"] = PackageBytes(bytes.begin(), bytes.end());
  const typeset::FontStore store = build_session_font_store(std::nullopt, &p);
  // The font is found under the name taken from its key, which differs from the name of the file
  // it was read from.
  ASSERT_TRUE(store.faces.contains("My David"));
  EXPECT_TRUE(store.custom_faces.contains("My David"));
}

}  // namespace
}  // namespace vmr::engine
