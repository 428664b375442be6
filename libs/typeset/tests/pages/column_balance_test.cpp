#include "pages/column_balance.hpp"

#include <gtest/gtest.h>

namespace vmr::typeset {
namespace {

// A frame of lines at the given baselines; lines of one paragraph unless
// `ids` says otherwise.
FrameLayout frame(std::string flow, std::vector<float> baselines, float rect_height = 600,
                  float y = 50) {
  FrameLayout f;
  f.flow_id = std::move(flow);
  f.rect = Rect{0, y, 100, rect_height};
  for (const float b : baselines) {
    LineLayout line;
    line.baseline_y = b;
    line.height = 10;
    line.paragraph_id = core::Ulid{0, 1};
    f.lines.push_back(line);
  }
  return f;
}

const BalanceOptions kOptions{BalanceTarget{}, 3, 3.5f, 16.0f};

TEST(ColumnBalance, ShortColumnIsStretchedToTheTallest) {
  std::vector<FrameLayout> frames = {frame("a", {100, 200, 300, 400}),
                                     frame("b", {90, 190, 290, 390})};
  const auto report = balance_column_heights(frames, kOptions);
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0], (ColumnBalanceAdjustment{"a", 0, 400, 400, 0}));
  EXPECT_EQ(report[1].stretched_gaps, 3u);
  EXPECT_FLOAT_EQ(report[1].bottom_before, 390);
  EXPECT_FLOAT_EQ(report[1].bottom_after, 400);
  EXPECT_FLOAT_EQ(report[1].added, 10);
  EXPECT_FLOAT_EQ(frames[1].lines[0].baseline_y, 90);
  EXPECT_NEAR(frames[1].lines[1].baseline_y, 193.33, 0.01);
  EXPECT_NEAR(frames[1].lines[2].baseline_y, 296.67, 0.01);
  EXPECT_FLOAT_EQ(frames[1].lines[3].baseline_y, 400);
}

TEST(ColumnBalance, WhatDoesNotMove) {
  // A gap of half a point or less.
  std::vector<FrameLayout> close = {frame("a", {100, 200, 300, 400}),
                                    frame("b", {100, 200, 300, 399.5f})};
  EXPECT_EQ(balance_column_heights(close, kOptions)[1].stretched_gaps, 0u);
  // No room left in the frame.
  std::vector<FrameLayout> full = {frame("a", {100, 200, 300, 400}),
                                   frame("b", {100, 200, 300, 390}, 390)};
  EXPECT_EQ(balance_column_heights(full, kOptions)[1],
            (ColumnBalanceAdjustment{"b", 0, 390, 390, 0}));
  // Two text lines and a drop cap do not take part with min_lines 3.
  std::vector<FrameLayout> capped = {frame("a", {100, 200, 300, 400}), frame("b", {30, 10, 20})};
  capped[1].lines[0].is_drop_cap = true;
  EXPECT_EQ(balance_column_heights(capped, kOptions).size(), 1u);
}

TEST(ColumnBalance, LinesBesideADropCapStayPut) {
  // A 30 pt drop cap: the lines at 10, 20 and 30 stand beside it.
  std::vector<FrameLayout> frames = {frame("a", {10, 20, 30, 40, 50, 100}),
                                     frame("b", {24, 10, 20, 30, 40, 50, 60})};
  frames[1].lines[0].is_drop_cap = true;
  frames[1].lines[0].height = 30;
  balance_column_heights(frames, kOptions);
  const auto& b = frames[1].lines;
  EXPECT_FLOAT_EQ(b[1].baseline_y, 10);
  EXPECT_FLOAT_EQ(b[2].baseline_y, 20);
  EXPECT_FLOAT_EQ(b[3].baseline_y, 30);
  EXPECT_GT(b[4].baseline_y, 40);
  EXPECT_FLOAT_EQ(b[6].baseline_y, 60 + 3 * 3.5f);
}

TEST(ColumnBalance, FramesFarApartCompareOnThePage) {
  // Tops 100 pt apart: the lower frame's bottom is already lower on the page.
  std::vector<FrameLayout> frames = {frame("a", {100, 200, 300, 400}, 600, 0),
                                     frame("b", {100, 200, 300, 350}, 600, 100)};
  const auto report = balance_column_heights(frames, kOptions);
  EXPECT_EQ(report[1].stretched_gaps, 0u);
  EXPECT_GT(report[0].added, 0);
}

}  // namespace
}  // namespace vmr::typeset
