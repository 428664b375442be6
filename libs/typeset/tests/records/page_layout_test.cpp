/*
 * Checks what page layout records hold when default-built, what a blank page carries, how an
 * image's effective resolution follows from the box it is placed in, and how frame id strings are
 * put together. Each test builds its own values and compares them field by field, so the tests
 * share no state and can run in any order.
 */
#include "vmr/typeset/records/page_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vmr::typeset {
namespace {

TEST(PageLayoutRecords, StartEmptyAndAbsent) {
  const PageLayout page;
  EXPECT_TRUE(page.frames.empty());
  EXPECT_FALSE(page.break_token.has_value());
  EXPECT_TRUE(page.column_rules.empty());
  EXPECT_TRUE(page.diagnostics.empty());
  EXPECT_TRUE(page.images.empty());
  EXPECT_TRUE(page.ornaments.empty());
  EXPECT_FALSE(page.is_blank);

  // An ornament placed without a colour of its own prints in full black.
  const core::Color black = core::DeviceCmyk{0, 0, 0, 1};
  EXPECT_EQ(OrnamentPlacement{}.color, black);
  EXPECT_FALSE(LayoutDiagnostic{}.waiver.has_value());
}

TEST(PageLayoutRecords, BlankPageHasOnlyItsSizeAndFolio) {
  const PageLayout page = make_blank_page(4, 595.27557f, 841.88977f);
  EXPECT_TRUE(page.is_blank);
  // The page number passed in counts from one and the stored index from zero, so page 4 has index
  // 3. The folio keeps the number itself: dalet, the Hebrew numeral four, followed by a geresh.
  EXPECT_EQ(page.page_index, 3u);
  EXPECT_EQ(page.page_number_gematria, "ד׳");
  EXPECT_EQ(page.dimensions, (Rect{0, 0, 595.27557f, 841.88977f}));
  EXPECT_TRUE(page.frames.empty());
  EXPECT_FALSE(page.break_token.has_value());
  EXPECT_TRUE(page.column_rules.empty() && page.diagnostics.empty() && page.images.empty() &&
              page.ornaments.empty());
}

TEST(PageLayoutRecords, ImageResolutionFollowsThePlacedBox) {
  struct Case {
    Rect rect;
    float dpi_x;
    float dpi_y;
  };
  // Resolution is pixels times 72 over the box length in points. 1200 px across 288 pt (4 inches)
  // gives 300; across 576 pt it gives 150, while 800 px down 192 pt stays at 300, so the axes are
  // worked out separately.
  const Case cases[] = {
      {{10, 20, 288, 192}, 300, 300},
      {{0, 0, 576, 192}, 150, 300},
      {{0, 0, 288, 0}, 300, 0},   // a flattened box has no vertical resolution
      {{0, 0, 288, -5}, 300, 0},  // nor does a box of negative height
  };
  const core::Ulid id{1, 2};
  for (const Case& c : cases) {
    const ImagePlacement image = make_image_placement("assets/plate.png", c.rect, 1200, 800, id);
    EXPECT_FLOAT_EQ(image.effective_dpi_x, c.dpi_x);
    EXPECT_FLOAT_EQ(image.effective_dpi_y, c.dpi_y);
    EXPECT_EQ(image.rect, c.rect);
    EXPECT_EQ(image.intrinsic_width_px, 1200u);
    EXPECT_EQ(image.intrinsic_height_px, 800u);
    EXPECT_EQ(image.paragraph_id, id);
    EXPECT_EQ(image.asset_path, "assets/plate.png");
  }
  // A length that is not finite is kept as given.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ImagePlacement image = make_image_placement("a.png", Rect{nan, 0, 100, 100}, 100, 100, {});
  // NaN compares unequal even to itself, so an equality check on the rectangle would fail here.
  EXPECT_TRUE(std::isnan(image.rect.x));
}

TEST(PageLayoutRecords, FrameIdForms) {
  EXPECT_EQ(single_frame_id(3, "main"), "frame_3_main");
  // The second argument follows the "b" and the third follows "col_"; the differing values 0 and 1
  // show a swap of the two.
  EXPECT_EQ(column_frame_id(12, 0, 1), "frame_12_b0_col_1");
  EXPECT_EQ(footnote_frame_id(7, "notes"), "frame_7_footnote_notes");
}

}  // namespace
}  // namespace vmr::typeset
