#pragma once
// Column height balancing: the bottoms of short columns are brought down
// towards a common target by adding space between their lines, a little
// inside a paragraph and more between paragraphs, never beside a drop cap and
// never more than the frame has room for.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

struct BalanceTarget {
  enum class Kind : std::uint8_t { Tallest = 0, Explicit = 1, Mean = 2 };
  Kind kind = Kind::Tallest;
  float target_pt = 0;  // Explicit only
};

struct BalanceOptions {
  BalanceTarget target;
  std::size_t min_lines = 3;  // non-drop-cap lines a frame needs to take part
  float inner_gap_cap_pt = 3.5f;
  float boundary_gap_cap_pt = 16.0f;
};

struct ColumnBalanceAdjustment {
  std::string flow_id;
  std::size_t stretched_gaps = 0;
  float bottom_before = 0;
  float bottom_after = 0;
  float added = 0;

  friend bool operator==(const ColumnBalanceAdjustment&, const ColumnBalanceAdjustment&) = default;
};

// Moves only the lines' baseline_y; one report per taking-part frame examined.
std::vector<ColumnBalanceAdjustment> balance_column_heights(std::span<FrameLayout> frames,
                                                            const BalanceOptions& options);

}  // namespace vmr::typeset
