/*
 * Checks that a pass over laid-out pages writes each usable image asset once and hands out object
 * numbers without gaps. Pages name assets by path, the asset map supplies their bytes, and the
 * pass fills a map from path to resource name and object number. The writer, the next free number,
 * that map and the pixel budget carry over from one call to the following one, so the pages can be
 * split over several calls.
 */
#include "image_pass.hpp"

#include <gtest/gtest.h>

#include "image_fixtures.hpp"

namespace vmr::pdf {
namespace {

typeset::PageLayout page_with(std::vector<std::string> paths, bool blank = false) {
  typeset::PageLayout page;
  page.dimensions = {0, 0, 100, 100};
  page.is_blank = blank;
  for (std::string& path : paths) {
    typeset::ImagePlacement image;
    image.asset_path = std::move(path);
    page.images.push_back(std::move(image));
  }
  return page;
}

TEST(ImagePass, EachAssetOnceWithItsMaskFirst) {
  test::PngSpec rgba;
  rgba.color_type = 6;
  rgba.rows = {0, 1, 2, 3, 4};
  test::PngSpec gray;
  gray.color_type = 0;
  gray.rows = {0, 9};
  const AssetMap assets{{"images/a.png", test::make_png(rgba)},
                        {"b.png", test::make_png(gray)},
                        {"broken.png", {1, 2, 3, 4, 5}}};
  const std::vector<typeset::PageLayout> pages = {
      page_with({"/assets/a.png", "missing.png", "broken.png"}),
      page_with({"only-on-blank.png"}, true),
      page_with({"b.png", "/assets/a.png", "a.png"}),
  };
  // All pages at once, or the first and then the others: the same images.
  for (const auto& [x4, split] : {std::pair{true, 0}, {false, 0}, {true, 1}, {false, 1}}) {
    SCOPED_TRACE(testing::Message() << x4 << " " << split);
    ObjectWriter writer;
    std::int32_t next = 10;
    WrittenImages images;
    ImagePixelBudget budget;
    const std::span<const typeset::PageLayout> all(pages);
    write_image_pass(writer, next, all.first(split), assets, x4, OutputCondition::Fogra39, images,
                     budget);
    write_image_pass(writer, next, all.subspan(split), assets, x4, OutputCondition::Fogra39, images,
                     budget);
    ASSERT_EQ(images.size(), 3u);
    // a.png: mask 10 and image 11 in X-4, image 10 alone in X-1a.
    const std::int32_t a = x4 ? 11 : 10;
    EXPECT_EQ(images.at("/assets/a.png").resource_name, "Im1");
    EXPECT_EQ(images.at("/assets/a.png").object_number, a);
    EXPECT_EQ(images.at("b.png").resource_name, "Im2");
    EXPECT_EQ(images.at("b.png").object_number, a + 1);
    // The same file under another path is another image.
    EXPECT_EQ(images.at("a.png").resource_name, "Im3");
    // In X-4, b.png takes 12 and this path takes mask 13 and image 14, which leaves 15 free; in
    // X-1a the three images take 10, 11 and 12. The missing, broken and blank-page assets use up
    // neither a number nor a name.
    EXPECT_EQ(images.at("a.png").object_number, x4 ? a + 3 : a + 2);
    EXPECT_EQ(next, x4 ? 15 : 13);
    EXPECT_EQ(writer.buffer().find("/SMask") != std::string::npos, x4);
  }
}

}  // namespace
}  // namespace vmr::pdf
