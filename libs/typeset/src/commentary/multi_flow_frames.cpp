/*
 * Divides a page's content area among its frames. Text frames become columns side by side, ordered
 * and weighted by a column plan that depends on their number, flow names, roles and slots. The
 * cassowary solver then turns that plan into rectangles, with tiling and width limits added first
 * and proportions last. Bottom bands stay out of the solving and come back as strips of zero
 * height at the lower edge of the area. If the area is empty or the margin or tiling constraints
 * are refused, every frame gets a rectangle of zero size instead.
 */
#include "vmr/typeset/commentary/multi_flow_frames.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

// With two to four text frames, one of these names is enough to select ordering by role and slot.
// Without one, a frame that carries a proportion keeps all the frames in input order.
constexpr std::array<std::string_view, 7> kKnownFlowNames = {"main",   "rashi",  "torah",  "gemara",
                                                             "targum", "ramban", "tosafot"};

// NaN, infinite and negative sizes all become exactly 0, which lets layout_multi_flow detect an
// unusable area with a plain comparison to 0.
float clean(float value) {
  return std::isfinite(value) && value >= 0 ? value : 0.0f;
}

bool is_band(const FrameTemplate& frame) {
  return frame.role.kind == FrameRoleKind::BottomBand;
}

bool has_role(const FrameTemplate& frame, FrameRoleKind kind) {
  return frame.role.kind == kind;
}

bool named(const FrameTemplate& frame, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), frame.flow_id) != names.end();
}

// The text frames in column order, with their shares or none (equal widths).
struct ColumnPlan {
  // Points into the caller's frames, so a plan must not outlive the span given to
  // layout_multi_flow.
  std::vector<const FrameTemplate*> order;
  std::optional<std::vector<float>> shares;
};

// A frame's own proportion replaces the share its role would have.
void push(ColumnPlan& plan, const FrameTemplate* frame, float share) {
  plan.order.push_back(frame);
  // Dereferences shares unchecked: the plan must have been built with a vector, even an empty one,
  // and not with nullopt. Both lists grow together, so equal indices describe the same column.
  plan.shares->push_back(frame->proportion.value_or(share));
}

using Frames = std::vector<const FrameTemplate*>;

// The first frame, not yet chosen, that satisfies `test`.
template <typename Test>
std::size_t first_match(const Frames& frames, const std::vector<bool>& chosen, Test test) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!chosen[i] && test(*frames[i])) return i;
  }
  // The size stands for no match, so callers must compare against it before indexing.
  return frames.size();
}

ColumnPlan two_frame_order(const Frames& f, bool mirror) {
  std::size_t main = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (has_role(*f[i], FrameRoleKind::Main) || f[i]->slot == 1) {
      main = i;
      break;
    }
  }
  const std::size_t other = main == 0 ? 1 : 0;
  const bool follows = has_role(*f[other], FrameRoleKind::InnerSpine) || f[other]->slot == 2;
  ColumnPlan plan{{}, std::vector<float>{}};
  // Mirroring flips whichever order the roles give. An InnerSpine frame stands left of the main
  // one on an unmirrored page and right of it on a mirrored one; a frame that is neither
  // InnerSpine nor slot 2 does the opposite.
  if (follows != mirror) {
    push(plan, f[other], 0.4f);
    push(plan, f[main], 0.6f);
  } else {
    push(plan, f[main], 0.6f);
    push(plan, f[other], 0.4f);
  }
  return plan;
}

// Picks the middle column m first, then a, then b, each from the frames still unchosen. The slot
// comparisons keep a frame that shares an earlier pick's slot from matching by role; it can then
// be reached only through the fallbacks.
ColumnPlan three_frame_order(const Frames& f, bool mirror) {
  std::vector<bool> chosen(f.size(), false);
  std::size_t m = first_match(f, chosen, [](const FrameTemplate& t) {
    return has_role(t, FrameRoleKind::Main) ||
           (has_role(t, FrameRoleKind::Column) && (t.slot == 1 || t.flow_id == "main"));
  });
  if (m == f.size()) m = 0;
  chosen[m] = true;
  const std::uint8_t m_slot = f[m]->slot;
  std::size_t a = first_match(f, chosen, [&](const FrameTemplate& t) {
    return (has_role(t, FrameRoleKind::InnerSpine) && t.slot != m_slot) ||
           (has_role(t, FrameRoleKind::Column) && t.slot == 2 && t.flow_id != "main" &&
            m_slot != 2);
  });
  // Takes the lowest index other than m, which exists because column_plan calls this with exactly
  // three frames.
  if (a == f.size()) a = m == 0 ? 1 : 0;
  chosen[a] = true;
  const std::uint8_t a_slot = f[a]->slot;
  std::size_t b = first_match(f, chosen, [&](const FrameTemplate& t) {
    const bool role =
        has_role(t, FrameRoleKind::OuterMargin) ||
        (has_role(t, FrameRoleKind::Column) && t.slot != 1 && t.slot != 2 && t.flow_id != "main");
    return role && t.slot != m_slot && t.slot != a_slot;
  });
  // Two of the three frames are chosen by now, so this accepts the one that is left whatever its
  // role.
  if (b == f.size()) b = first_match(f, chosen, [](const FrameTemplate&) { return true; });
  ColumnPlan plan{{}, std::vector<float>{}};
  if (!mirror) {
    push(plan, f[a], 0.28f);
    push(plan, f[m], 0.40f);
    push(plan, f[b], 0.32f);
  } else {
    push(plan, f[b], 0.32f);
    push(plan, f[m], 0.40f);
    push(plan, f[a], 0.28f);
  }
  return plan;
}

ColumnPlan four_frame_order(const Frames& f, bool mirror) {
  std::vector<bool> chosen(f.size(), false);
  // Marks its result as chosen, so the order of the four calls decides who gets a frame that fits
  // several tests. A fallback argument is evaluated before the body runs and therefore sees only
  // the earlier picks.
  auto pick = [&](auto test, std::size_t fallback) {
    std::size_t i = first_match(f, chosen, test);
    if (i == f.size()) i = fallback;
    chosen[i] = true;
    return i;
  };
  auto any = [](const FrameTemplate&) { return true; };
  const std::size_t k = pick(
      [](const FrameTemplate& t) {
        // The three conditions have equal rank and frame order decides: a slot 1 frame at index 0
        // wins over a Main frame at index 2.
        return has_role(t, FrameRoleKind::Main) || t.slot == 1 ||
               named(t, {"main", "torah", "gemara"});
      },
      0);
  const std::size_t j = pick(
      [](const FrameTemplate& t) {
        return has_role(t, FrameRoleKind::InnerSpine) || t.slot == 2 || t.flow_id == "rashi";
      },
      k == 0 ? 1 : 0);
  const std::size_t t3 = pick(
      [](const FrameTemplate& t) {
        return t.slot == 3 || named(t, {"targum", "tosafot", "onkelos"});
      },
      first_match(f, chosen, any));
  const std::size_t n = pick(
      [](const FrameTemplate& t) {
        return has_role(t, FrameRoleKind::OuterMargin) || t.slot == 4 ||
               named(t, {"ramban", "notes"});
      },
      first_match(f, chosen, any));
  ColumnPlan plan{{}, std::vector<float>{}};
  if (!mirror) {
    push(plan, f[j], 0.24f);
    push(plan, f[k], 0.36f);
    push(plan, f[t3], 0.22f);
    push(plan, f[n], 0.18f);
  } else {
    push(plan, f[n], 0.18f);
    push(plan, f[t3], 0.22f);
    push(plan, f[k], 0.36f);
    push(plan, f[j], 0.24f);
  }
  return plan;
}

// Keeps input order and takes no account of mirroring. Shares need not add up to 1, since only
// their ratios count: 0.5 beside two frames without a proportion gives 0.5, 0.333 and 0.333, or
// widths of 3:2:2.
ColumnPlan custom_shares(const Frames& f) {
  ColumnPlan plan{f, std::vector<float>{}};
  const float even = 1.0f / static_cast<float>(f.size());
  for (const FrameTemplate* frame : f) plan.shares->push_back(frame->proportion.value_or(even));
  return plan;
}

ColumnPlan column_plan(const Frames& f, bool mirror) {
  // Tests whether a proportion is present, not its value, so a proportion of 0 counts here too.
  const bool any_proportion =
      std::any_of(f.begin(), f.end(), [](const FrameTemplate* t) { return t->proportion; });
  if (f.size() >= 5) return any_proportion ? custom_shares(f) : ColumnPlan{f, std::nullopt};
  const bool any_known = std::any_of(f.begin(), f.end(), [](const FrameTemplate* t) {
    return std::find(kKnownFlowNames.begin(), kKnownFlowNames.end(), t->flow_id) !=
           kKnownFlowNames.end();
  });
  if (!any_known && any_proportion) return custom_shares(f);
  if (f.size() == 2) return two_frame_order(f, mirror);
  if (f.size() == 3) return three_frame_order(f, mirror);
  // Reached with four frames only: five or more returned above, and layout_multi_flow handles none
  // and one before asking for a plan.
  return four_frame_order(f, mirror);
}

Result<void, ConstraintErrorKind> require_equal(cassowary::Solver& solver, LinearExpression lhs,
                                                LinearExpression rhs,
                                                Strength strength = Strength::Required) {
  return build_constraint_expression(
      solver, ConstraintSpec{std::move(lhs), std::move(rhs), Relation::Eq, strength});
}

struct ColumnLimit {
  float min_width = 0;
  float max_width = 0;
};

// Tiles the area exactly: the first column starts at its left edge, each next one a gutter after
// the previous, and the last ends at its right edge. Three columns in a width of 500 with gutters
// of 12 thus share 476. Needs at least one column and a limit for each; the first refusal is
// returned, with earlier constraints still in the solver.
Result<void, ConstraintErrorKind> add_column_constraints(const PageBoxVariables& area,
                                                         std::span<const ColumnVariables> columns,
                                                         std::span<const ColumnLimit> limits,
                                                         const cassowary::Variable& gutter_variable,
                                                         float gutter, cassowary::Solver& solver) {
  auto of = [](const cassowary::Variable& v) { return expression_of(v); };
  if (auto r = require_equal(solver, of(gutter_variable), constant_expression(gutter)); !r)
    return r;
  if (auto r = require_equal(solver, of(columns.front().x), of(area.area_x)); !r) return r;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnVariables& c = columns[i];
    if (auto r = require_equal(solver, of(c.y), of(area.area_y)); !r) return r;
    if (auto r = require_equal(solver, of(c.height), of(area.area_height)); !r) return r;
    if (auto r = constrain_non_negative(solver, c.width); !r) return r;
    if (auto r = constrain_non_negative(solver, c.height); !r) return r;
    if (auto r = constrain_at_least(solver, c.width, limits[i].min_width, Strength::Required); !r)
      return r;
    if (auto r = constrain_at_most(solver, c.width, limits[i].max_width, Strength::Required); !r)
      return r;
  }
  for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
    const ColumnVariables& c = columns[i];
    if (auto r = require_equal(solver, of(columns[i + 1].x),
                               expression_sum(right_edge(c.x, c.width), of(gutter_variable)));
        !r)
      return r;
  }
  const ColumnVariables& last = columns.back();
  return require_equal(solver, right_edge(last.x, last.width),
                       right_edge(area.area_x, area.area_width));
}

}  // namespace

// Ties neighbouring widths by cross-multiplication, so only the ratios of the proportions matter.
// Without proportions neighbours are made equal. Proportions beyond the column count are ignored,
// while too few are an error.
Result<void, ConstraintErrorKind> validate_column_proportions(
    std::span<const ColumnVariables> columns, const std::optional<std::vector<float>>& proportions,
    cassowary::Solver& solver, Strength strength) {
  const std::size_t n = columns.size();
  if (!proportions) {
    for (std::size_t j = 0; j + 1 < n; ++j) {
      if (auto r = require_equal(solver, expression_of(columns[j].width),
                                 expression_of(columns[j + 1].width), strength);
          !r)
        return r;
    }
    return {};
  }
  const std::vector<float>& p = *proportions;
  if (p.size() < n) {
    return fail(ConstraintErrorKind::InvalidInput,
                "Proportions count (" + std::to_string(p.size()) + ") is less than column count (" +
                    std::to_string(n) + ")");
  }
  // All values are checked before the first constraint is added, so invalid input leaves the
  // solver as it was. The negated comparison rejects zero and negatives alike.
  for (std::size_t j = 0; j < n; ++j) {
    if (!std::isfinite(p[j]) || !(p[j] > 0)) {
      return fail(ConstraintErrorKind::InvalidInput,
                  "All column proportions must be finite, strictly positive numbers");
    }
  }
  for (std::size_t j = 0; j + 1 < n; ++j) {
    // States width[j] * p[j+1] = width[j+1] * p[j]. With shares 0.4 and 0.6 and 500 to divide, the
    // widths are 200 and 300, and both sides equal 120.
    LinearExpression lhs{{{columns[j].width, static_cast<double>(p[j + 1])}}, 0.0};
    LinearExpression rhs{{{columns[j + 1].width, static_cast<double>(p[j])}}, 0.0};
    if (auto r = require_equal(solver, std::move(lhs), std::move(rhs), strength); !r) return r;
  }
  return {};
}

// Returns columns from left to right followed by the bands, except that two text frames alone,
// like the zero-size results, come in input order. Callers should therefore match rectangles by
// name.
std::vector<FrameRect> layout_multi_flow(float page_width, float page_height, float inside,
                                         float outside, float vertical_margin,
                                         std::span<const FrameTemplate> frames, bool mirror) {
  std::vector<FrameRect> out;
  if (frames.empty()) return out;
  const float v = vertical_margin;
  // A mirrored page has its inside margin on the right, so the area starts after the outside one;
  // its width is the same either way.
  const float left = mirror ? outside : inside;
  const float width = clean(page_width - inside - outside);
  const float height = clean(page_height - 2 * v);
  // Five percent of the width, at most 12: a width of 200 gives 10, and from 240 upwards it stays
  // at 12.
  const float gutter = std::min(0.05f * width, 12.0f);

  auto degenerate = [&] {
    std::vector<FrameRect> zero;
    for (const FrameTemplate& f : frames)
      zero.push_back({f.flow_id, Rect{std::max(left, 0.0f), std::max(v, 0.0f), 0, 0}});
    return zero;
  };
  if (width == 0 || height == 0) return degenerate();

  Frames text;
  std::vector<FrameRect> bands;
  for (const FrameTemplate& f : frames) {
    if (is_band(f)) {
      // The band only marks the lower edge here: it has no height, and the columns still get the
      // full height of the area.
      bands.push_back({f.flow_id, Rect{left, v + height, width, 0}});
    } else {
      text.push_back(&f);
    }
  }
  if (text.empty()) return bands;
  if (text.size() == 1) {
    out.push_back({text.front()->flow_id, Rect{left, v, width, height}});
    out.insert(out.end(), bands.begin(), bands.end());
    return out;
  }

  const ColumnPlan plan = column_plan(text, mirror);
  cassowary::Solver solver;
  const PageBoxVariables box;
  if (!add_margin_constraints(box, solver,
                              MarginSpec{page_width, page_height, inside, outside, v, v, mirror}))
    return degenerate();

  const std::size_t n = plan.order.size();
  std::vector<ColumnVariables> columns;
  std::vector<ColumnLimit> limits;
  columns.reserve(n);
  for (const FrameTemplate* f : plan.order) {
    columns.push_back(ColumnVariables{f->flow_id, {}, {}, {}, {}});
    // A minimum above an even split is lowered to it: with a width of 400 and four columns, 150
    // becomes 100. The maximum is passed on unchanged.
    limits.push_back({std::min(f->min_width, width / static_cast<float>(n)), f->max_width});
  }
  const cassowary::Variable gutter_variable;
  if (!add_column_constraints(box, columns, limits, gutter_variable, gutter, solver))
    return degenerate();
  // A refused proportion leaves the columns bound by the tiling alone.
  (void)validate_column_proportions(columns, plan.shares, solver, Strength::Required);

  for (const ColumnVariables& c : columns)
    out.push_back({c.name, read_rect(solver, c.x, c.y, c.width, c.height)});
  out.insert(out.end(), bands.begin(), bands.end());

  // Both frames are text here, so out holds exactly two rectangles and the fallbacks out[0] and
  // out[1] exist.
  if (frames.size() == 2 && bands.empty()) {
    // Two frames answer in input order.
    auto entry = [&](const std::string& name, const FrameRect& otherwise) {
      const FrameRect* found = &otherwise;
      for (const FrameRect& r : out) {
        if (r.name == name) found = &r;
      }
      return *found;
    };
    return {entry(frames[0].flow_id, out[0]), entry(frames[1].flow_id, out[1])};
  }
  return out;
}

}  // namespace vmr::typeset
