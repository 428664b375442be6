#pragma once
// Column filling: the lines of a section set in columns are spread over the
// columns of one page, one after the other or with their bottoms as even as
// possible (greedily, then by a bounded branch-and-bound search that may relax
// widow and orphan rules). Heights inside the decisions are integers in
// thousandths of a point with saturating arithmetic.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vmr/core/enums.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// One line of a laid-out paragraph prepared for column flow.
struct ColumnFlowItem {
  LineLayout line;
  std::optional<core::OrnamentRef> ornament;   // on the line that reserves it only
  std::optional<core::ImageAttachment> image;  // on the line that reserves it only
  std::size_t paragraph_position = 0;          // equal exactly within one paragraph
  std::size_t line_in_paragraph = 0;
  std::size_t paragraph_line_count = 0;
  std::int64_t height_milli_pt = 0;
  std::int64_t space_before_milli_pt = 0;  // first line only
  std::int64_t space_after_milli_pt = 0;   // last line only
  std::size_t orphan_control = 1;
  std::size_t widow_control = 1;
  bool keep_with_next = false;
  bool keep_lines_together = false;
  bool starts_on_odd_page = false;  // first line only
  core::ColumnSpan column_span = core::ColumnSpan::SingleColumn;
  core::PageBreakMode page_break_mode = core::PageBreakMode::Auto;  // first line only
  core::Alignment alignment = core::Alignment::Right;

  bool forces_page_break() const {
    return starts_on_odd_page || page_break_mode != core::PageBreakMode::Auto;
  }
};

struct ColumnHeightSums {
  std::vector<std::int64_t> prefix;  // n + 1 running totals of space and height
  std::vector<std::int64_t> space_before;
  std::vector<std::int64_t> space_after;
};

struct ColumnBreakPlan {
  std::vector<std::size_t> breaks;  // 0 = b0 <= b1 <= ... <= bk = n
  std::int64_t spread = 0;
  std::int64_t penalty = 0;
  bool relaxed = false;
};

struct ColumnFillResult {
  std::vector<FrameLayout> frames;  // columns that received lines, in column order
  std::vector<ImagePlacement> images;
  std::vector<OrnamentPlacement> ornaments;
  std::vector<LayoutDiagnostic> diagnostics;
  std::size_t columns_used = 0;
  std::int64_t bottom_delta_milli_pt = 0;
  float used_height = 0;
};

// A length in thousandths of a point: to the nearest, halves away from zero,
// saturated to 64 bits; not a finite number gives 0.
std::int64_t to_milli_pt(double points);

// Column 0 first; right to left, column 0 is the rightmost. Columns narrower
// than 36 pt are given up, down to one column without a gutter.
std::vector<Rect> split_frame_into_columns(Rect rect, std::uint8_t count, float gutter, bool rtl);

ColumnHeightSums column_height_prefix_sums(std::span<const ColumnFlowItem> items);

// The height of items s..e-1 in one column: the space before its first and
// after its last item do not count.
std::int64_t column_height(const ColumnHeightSums& sums, std::size_t s, std::size_t e);

// How many items, from the first, go on a page of `columns` columns no
// taller than `limit`: at least one of a non-empty list.
std::size_t lines_fitting_columns(std::span<const ColumnFlowItem> items,
                                  const ColumnHeightSums& sums, std::size_t columns,
                                  std::int64_t limit);

std::int64_t column_bottom_spread(const ColumnHeightSums& sums, std::span<const std::size_t> breaks,
                                  std::size_t count, std::size_t columns);

std::optional<ColumnBreakPlan> split_lines_into_columns(std::span<const ColumnFlowItem> items,
                                                        std::size_t count,
                                                        const ColumnHeightSums& sums,
                                                        std::size_t columns, std::int64_t limit,
                                                        bool relaxed);

struct ColumnFillRequest {
  std::span<const Rect> columns;  // only x and width are read
  std::size_t column_count = 1;
  core::ColumnDistribution distribution = core::ColumnDistribution::Balanced;
  std::size_t page_number = 1;
  std::size_t block_number = 0;
  std::string_view flow_id;
  float top = 0;
  float column_height = 0;
};

// Places the first `count` items in the request's columns.
ColumnFillResult fill_columns(std::span<const ColumnFlowItem> items, std::size_t count,
                              const ColumnFillRequest& request);

}  // namespace vmr::typeset
