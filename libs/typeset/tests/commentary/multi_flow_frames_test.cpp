/*
 * Checks in points where columns, footnote bands and expansion frames land on an A4 page. The
 * first tests go through solve() to layout_multi_flow, which turns frame templates into
 * rectangles. The placement tests hand the same kind of templates to place_multi_flow_page with a
 * request that can also cut columns short for a band or an expansion frame. The expected numbers
 * rest on a text area of 453.55 by 700.15, which is the page less its margins. Templates and
 * requests are built anew for each case, so no state passes between them.
 */
#include "vmr/typeset/commentary/multi_flow_frames.hpp"

#include <gtest/gtest.h>

#include "commentary/multi_flow_placement.hpp"

namespace vmr::typeset {
namespace {

// A4 with the default margins.
constexpr float kW = 595.28f, kH = 841.89f, kInside = 85.04f, kOutside = 56.69f, kV = 70.87f;

// An empty proportion leaves the share to the layout; a number is a weight relative to the other
// frames, so 3 beside 1 and 1 gives 0.6.
FrameTemplate frame(FrameRoleKind role, std::string flow, std::uint8_t slot,
                    std::optional<float> proportion = std::nullopt) {
  FrameTemplate f;
  f.role.kind = role;
  f.flow_id = std::move(flow);
  f.slot = slot;
  f.proportion = proportion;
  return f;
}

// Listed in the left-to-right order of an unmirrored page, which is not slot order: the main text
// has slot 1 but stands second.
std::vector<FrameTemplate> daf() {
  return {frame(FrameRoleKind::InnerSpine, "rashi", 2), frame(FrameRoleKind::Main, "gemara", 1),
          frame(FrameRoleKind::OuterMargin, "tosafot", 3)};
}

// `v` serves as both top and bottom margin, so a value of half the page height leaves no text
// height at all. `mirror` moves the inside margin from the left edge to the right.
std::vector<FrameRect> solve(const std::vector<FrameTemplate>& frames, bool mirror,
                             float width = kW, float v = kV) {
  return layout_multi_flow(width, kH, kInside, kOutside, v, frames, mirror);
}

TEST(MultiFlowFrames, CommentaryColumnsOnA4) {
  struct Column {
    const char* name;
    float x, width;
  };
  struct Case {
    bool mirror;
    Column columns[3];
  };
  // Two gutters of 12 leave 453.55 - 24 = 429.55 for the columns, shared 0.28, 0.40 and 0.32:
  // 120.274, 171.82 and 137.456. Each x is the previous x plus its width plus 12, as in 85.04 +
  // 120.274 + 12 = 217.314. Mirrored, the row starts at the outside margin, 56.69, and ends at
  // 595.28 - 85.04 = 510.24.
  const Case cases[] = {
      {false,
       {{"rashi", 85.04f, 120.274f},
        {"gemara", 217.314f, 171.82f},
        {"tosafot", 401.134f, 137.456f}}},
      {true,
       {{"tosafot", 56.69f, 137.456f},
        {"gemara", 206.146f, 171.82f},
        {"rashi", 389.966f, 120.274f}}},
  };
  for (const Case& c : cases) {
    const std::vector<FrameRect> rects = solve(daf(), c.mirror);
    ASSERT_EQ(rects.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // Comparing by index also fixes the order of the answer: three columns come back left to
      // right, so the mirrored page begins with tosafot although the templates begin with rashi.
      EXPECT_EQ(rects[i].name, c.columns[i].name) << c.mirror;
      EXPECT_NEAR(rects[i].rect.x, c.columns[i].x, 0.0002) << c.columns[i].name;
      EXPECT_NEAR(rects[i].rect.width, c.columns[i].width, 0.0002) << c.columns[i].name;
      EXPECT_NEAR(rects[i].rect.y, 70.87f, 0.0002);
      EXPECT_NEAR(rects[i].rect.height, 700.15f, 0.0002);
    }
  }
}

TEST(MultiFlowFrames, OrdersAndShares) {
  // Two frames answer in input order; rashi is at the left on an odd page.
  const auto two = solve(
      {frame(FrameRoleKind::Main, "main", 1), frame(FrameRoleKind::InnerSpine, "rashi", 2)}, false);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].name, "main");
  EXPECT_EQ(two[1].name, "rashi");
  EXPECT_LT(two[1].rect.x, two[0].rect.x);
  // The main text takes 0.6 and the commentary 0.4 of the width, whatever the gutter between them.
  EXPECT_NEAR(two[0].rect.width / two[1].rect.width, 1.5, 0.001);

  // Five frames without proportions: equal columns in input order.
  std::vector<FrameTemplate> five;
  for (std::uint8_t k = 0; k < 5; ++k)
    five.push_back(frame(FrameRoleKind::Column, "c" + std::to_string(k), k + 1));
  const auto columns = solve(five, false);
  ASSERT_EQ(columns.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(columns[k].name, "c" + std::to_string(k));
    // Five columns have four gutters of 12, hence the 48: (453.55 - 48) / 5 = 81.11 each.
    EXPECT_NEAR(columns[k].rect.width, (453.55f - 48) / 5, 0.001);
  }

  // Custom shares of frames without known names.
  const auto custom =
      solve({frame(FrameRoleKind::Column, "a", 1, 3.0f), frame(FrameRoleKind::Column, "b", 2, 1.0f),
             frame(FrameRoleKind::Column, "c", 3, 1.0f)},
            false);
  // Weights 3, 1 and 1 add up to 5, so the first column gets 3 / 5 of the 429.55 left after two
  // gutters, about 257.73.
  EXPECT_NEAR(custom[0].rect.width, (453.55f - 24) * 0.6f, 0.001);
  EXPECT_EQ(custom[0].name, "a");
}

TEST(MultiFlowFrames, DegenerateAnswers) {
  // Only bands: zero-height lines at the foot of the text area.
  const auto bands = solve({frame(FrameRoleKind::BottomBand, "notes", 1)}, false);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_NEAR(bands[0].rect.y, 70.87f + 700.15f, 0.001);
  EXPECT_EQ(bands[0].rect.height, 0);

  // No text height, or four columns in 180 pt (each at least 45 wide, with
  // three gutters of 9): zero-size rectangles at the top-left of the text area.
  std::vector<FrameTemplate> four = daf();
  four.push_back(frame(FrameRoleKind::Column, "ramban", 4));
  for (const auto& rects :
       {solve(four, false, kW, kH / 2), solve(four, false, 180 + kInside + kOutside)}) {
    // The four columns would need 4 * 45 + 3 * 9 = 207 pt, more than the 180 there are. Even then
    // there is one rectangle per template, so a caller can still count on the number of frames.
    ASSERT_EQ(rects.size(), 4u);
    for (const FrameRect& r : rects) {
      EXPECT_EQ(r.rect.width, 0);
      EXPECT_EQ(r.rect.height, 0);
      EXPECT_EQ(r.rect.x, kInside);
    }
  }
  EXPECT_TRUE(solve({}, false).empty());
}

TEST(MultiFlowFrames, ProportionErrors) {
  // The solver and the column variables are left as constructed: both refusals depend on the
  // numbers passed in, not on a layout already begun.
  cassowary::Solver solver;
  std::vector<ColumnVariables> columns(3);
  auto refused =
      validate_column_proportions(columns, std::vector<float>{1, 2}, solver, Strength::Required);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "Proportions count (2) is less than column count (3)");
  refused =
      validate_column_proportions(columns, std::vector<float>{1, 0, 2}, solver, Strength::Required);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "All column proportions must be finite, strictly positive numbers");
}

// Same margins as solve(), so both groups of tests share one text area. Fields not set here keep
// their defaults, and each test sets only what it is about.
PagePlacementRequest a4_request() {
  PagePlacementRequest r;
  r.page_width = kW;
  r.page_height = kH;
  r.inside = kInside;
  r.outside = kOutside;
  r.top = kV;
  r.bottom = kV;
  return r;
}

TEST(MultiFlowPlacement, FootnoteBands) {
  struct Case {
    const char* name;
    float request;
    float band;
  };
  // The cap is 0.4 * 700.15 = 280.06, so a request of 200 passes unchanged and one of 1000 is cut.
  const Case cases[] = {{"fits", 200, 200}, {"capped at 0.4 of the text height", 1000, 280.06f}};
  for (const Case& c : cases) {
    PagePlacementRequest r = a4_request();
    r.want_footnote_band = true;
    r.footnote_band_height = c.request;
    const auto placed = place_multi_flow_page(daf(), r);
    ASSERT_EQ(placed.band_frames.size(), 1u) << c.name;
    EXPECT_EQ(placed.band_frames[0].name, "footnote");
    EXPECT_NEAR(placed.band_frames[0].rect.height, c.band, 0.001) << c.name;
    // A band is anchored at the foot of the text area and grows upwards: at 200 pt it starts at
    // 70.87 + 700.15 - 200 = 571.02.
    EXPECT_NEAR(placed.band_frames[0].rect.y, kV + 700.15f - c.band, 0.001) << c.name;
    ASSERT_TRUE(placed.primary_band);
    // The column gives up the band's height and a 12 pt gutter above it, so a band of 200 leaves
    // 488.15.
    EXPECT_NEAR(placed.frames[0].rect.height, 700.15f - c.band - 12, 0.001) << c.name;
  }

  // Two band frames of 500 each: the last takes the whole budget, the first
  // gets nothing and is skipped. A "notes" column is a band and a column.
  std::vector<FrameTemplate> frames = daf();
  frames.push_back(frame(FrameRoleKind::BottomBand, "notes_a", 4));
  frames.push_back(frame(FrameRoleKind::Column, "notes_b", 5));
  // The request sets no band fields here; the bands come from the templates alone.
  const auto placed = place_multi_flow_page(frames, a4_request());
  ASSERT_EQ(placed.band_frames.size(), 1u);
  EXPECT_EQ(placed.band_frames[0].name, "notes_b");
  EXPECT_NEAR(placed.band_frames[0].rect.height, 280.06f, 0.001);
  // The three columns of daf() and notes_b; notes_a is only a band and takes no column.
  EXPECT_EQ(placed.frames.size(), 4u);
}

TEST(MultiFlowPlacement, ExpansionFrames) {
  struct Case {
    const char* name;
    bool expand_main;
    float main_height;
    std::optional<ShortenedFlow> shortened;
    std::optional<std::string_view> expansion;
    const char* opened;  // nullptr: no expansion frame
  };
  // The shortfall must be more than 30 pt to open a frame: 670.15 of 700.15 opens none, while 300
  // does. A named expansion flow that matches no template also opens none, rather than falling
  // back to the inner commentary.
  const Case cases[] = {
      {"main text ends early", true, 300, std::nullopt, "tosafot", "tosafot_expansion"},
      {"exactly 30 pt short", true, 700.15f - 30, std::nullopt, "tosafot", nullptr},
      {"no expansion flow: the inner commentary", true, 300, std::nullopt, std::nullopt,
       "rashi_expansion"},
      {"expansion flow names no frame", true, 300, std::nullopt, "ramban", nullptr},
      {"short commentary", false, 0, ShortenedFlow{"rashi", 200}, "tosafot", "tosafot_expansion"},
  };
  for (const Case& c : cases) {
    PagePlacementRequest r = a4_request();
    r.expand_main = c.expand_main;
    r.main_text_height = c.main_height;
    r.shortened_flow = c.shortened;
    r.expansion_flow_id = c.expansion;
    const auto placed = place_multi_flow_page(daf(), r);
    if (!c.opened) {
      EXPECT_EQ(placed.frames.size(), 3u) << c.name;
      continue;
    }
    ASSERT_EQ(placed.frames.size(), 4u) << c.name;
    // An expansion frame is appended after the template frames, so the last entry is the new one.
    const FrameRect& opened = placed.frames.back();
    EXPECT_EQ(opened.name, c.opened) << c.name;
    // The flow that ended early, whose column is cut to its text height; the expansion frame must
    // take over exactly that column's x and width.
    const std::string cut = c.expand_main ? "gemara" : c.shortened->flow_id;
    const FrameRect& shortened = *std::find_if(placed.frames.begin(), placed.frames.end(),
                                               [&](const FrameRect& f) { return f.name == cut; });
    const float m = c.expand_main ? c.main_height : c.shortened->height;
    EXPECT_NEAR(shortened.rect.height, m, 0.001) << c.name;
    EXPECT_EQ(opened.rect.x, shortened.rect.x) << c.name;
    EXPECT_EQ(opened.rect.width, shortened.rect.width) << c.name;
    // The new frame starts one 12 pt gutter below the cut and runs to the foot of the text area.
    // For a main text of 300 that is y = 382.87 and height 388.15.
    EXPECT_NEAR(opened.rect.y, kV + m + 12, 0.001) << c.name;
    EXPECT_NEAR(opened.rect.height, 700.15f - m - 12, 0.001) << c.name;
  }
}

}  // namespace
}  // namespace vmr::typeset
