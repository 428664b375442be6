/*
 * Turns a section and its layout kind into a page template: a list of frames, each tied to one
 * flow id, plus the width shares of the side-by-side frames. synthesize_page_template picks the
 * build_template overload for the layout kind, and that overload fills a Builder whose `out` is
 * the template being made. Body frames go in first, then their shares are set, and in most layouts
 * the bottom bands follow. Builders do not report errors; they may leave a template that cannot be
 * used, and validate_page_template then refuses it with the first problem it finds.
 */
#include "vmr/typeset/commentary/page_template.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ranges>

#include "records/unicode_lower.hpp"
#include "vmr/core/flow_roles.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

// Either sign is enough: the flow type or the placement role. The flow's id plays no part here, so
// a flow merely named like notes is not a strict band flow; the TzuratHaDafLayout builder tests
// names separately.
bool is_strict_band_flow(const core::Flow& flow) {
  return flow.flow_type == core::FlowType::Footnote || flow.placement_role == "bottom_band";
}

// The shortest text that reads back as the same float.
std::string shortest(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

// NaN and both infinities fail as well as zero and negative values, so a value that passes can be
// divided by.
bool finite_positive(float v) {
  return std::isfinite(v) && v > 0;
}

float sum_of(const std::vector<float>& shares) {
  float sum = 0;
  for (float s : shares) sum += s;
  return sum;
}

// Scales the shares to add up to 1: {2, 1, 1} has the sum 4 and becomes {0.5, 0.25, 0.25}. A sum
// that is zero, negative or not finite leaves them untouched, so validate_page_template still sees
// the bad values and can report them.
void normalize(std::vector<float>& shares) {
  const float sum = sum_of(shares);
  if (!finite_positive(sum)) return;
  const float reciprocal = 1.0f / sum;
  for (float& s : shares) s *= reciprocal;
}

// Empty both when no flow has this id and when the flow has no ratio of its own; callers supply
// their fallback for either case.
std::optional<float> width_ratio_of(const core::SectionNode& section, std::string_view id) {
  auto it = std::ranges::find(section.flows, id, &core::Flow::id);
  if (it == section.flows.end()) return std::nullopt;
  return it->width_ratio;
}

class Builder {
 public:
  explicit Builder(const core::SectionNode& section) : section_(section) {}

  void add(FrameRole role, std::string flow_id, std::optional<float> proportion, std::size_t slot) {
    // Slots count from 1 and are held in one byte, so a slot above 255 is stored as 255 instead of
    // wrapping round to a small number.
    out.frames.push_back(
        FrameTemplate{.role = role,
                      .flow_id = std::move(flow_id),
                      .proportion = proportion,
                      .slot = static_cast<std::uint8_t>(std::min<std::size_t>(slot, 255))});
  }
  // A band takes the slot after the frames already present: with two columns in place it gets slot
  // 3. It has no width share, which is why bands are left out of the proportion count.
  void add_band(std::string flow_id) {
    add(FrameRole{FrameRoleKind::BottomBand}, std::move(flow_id), std::nullopt,
        out.frames.size() + 1);
  }
  bool has_frame(std::string_view id) const {
    return std::ranges::any_of(out.frames, [&](const FrameTemplate& f) { return f.flow_id == id; });
  }
  // Band frames for the non-empty strict band flows that fill no frame yet;
  // the first becomes the footnote flow.
  void add_nonempty_bands() {
    for (const auto& flow : section_.flows) {
      // The has_frame test keeps a flow that already fills a column from getting a second frame,
      // which validation would refuse as a duplicate. It also means body frames must be added
      // before this runs.
      if (has_frame(flow.id) || flow.paragraphs.empty() || !is_strict_band_flow(flow)) continue;
      add_band(flow.id);
      if (!out.footnote_flow_id) out.footnote_flow_id = flow.id;
    }
  }
  // Normalises the shares of the frames at `positions` and hands them out.
  void assign_shares(const std::vector<std::size_t>& positions, std::vector<float> shares) {
    // Needs one share for each position. Positions index out.frames, so the frames must already
    // have been added; the same normalised values go to the frames and to out.proportions.
    normalize(shares);
    for (std::size_t k = 0; k < positions.size(); ++k)
      out.frames[positions[k]].proportion = shares[k];
    out.proportions = std::move(shares);
  }

  PageTemplate out;

 private:
  const core::SectionNode& section_;
};

PageTemplate build_template(const core::SectionNode& section, const SingleFlowLayout& kind) {
  Builder b(section);
  // Takes the flow the layout names if the section has it, else the section's first flow, else the
  // id "main", so that even a section without flows gets a frame.
  std::string m =
      std::ranges::find(section.flows, kind.flow, &core::Flow::id) != section.flows.end()
          ? kind.flow
      : section.flows.empty() ? "main"
                              : section.flows.front().id;
  b.add(FrameRole{FrameRoleKind::Main}, m, std::nullopt, 1);
  b.add_nonempty_bands();
  // One share for the one frame that is not a band; bands added above do not count, so the count
  // check in validation holds.
  b.out.proportions = {1.0f};
  return std::move(b.out);
}

PageTemplate build_template(const core::SectionNode& section, const ParallelColumnsLayout& kind) {
  Builder b(section);
  // Zero columns are treated as one, which also keeps the 1/n below from dividing by zero.
  const std::size_t n = kind.columns == 0 ? 1 : kind.columns;
  std::vector<float> shares = kind.proportions             ? *kind.proportions
                              : section.column_proportions ? *section.column_proportions
                                                           : std::vector<float>{};
  while (shares.size() < n) shares.push_back(1.0f / static_cast<float>(n));
  // The layout's own shares win over the section's; missing ones were filled with 1/n above, and
  // surplus ones are dropped here. With three columns and shares {0.5}, the list becomes {0.5,
  // 0.333, 0.333}, and normalising by its sum 1.167 gives about {0.43, 0.29, 0.29}.
  shares.resize(n);
  std::vector<std::size_t> positions;
  for (std::size_t k = 0; k < n; ++k) {
    // The id comes from the layout's list, then from the section's flow at the same position, then
    // from a generated name: the third column without either is "column_3".
    std::string id = k < kind.flows.size()      ? kind.flows[k]
                     : k < section.flows.size() ? section.flows[k].id
                                                : "column_" + std::to_string(k + 1);
    positions.push_back(b.out.frames.size());
    b.add(FrameRole{FrameRoleKind::Column, k}, std::move(id), std::nullopt, k + 1);
  }
  b.assign_shares(positions, std::move(shares));
  // Comes after the columns because a band flow may already have been taken as a column by its
  // position; it then gets no band frame.
  b.add_nonempty_bands();
  return std::move(b.out);
}

PageTemplate build_template(const core::SectionNode& section, const TzuratHaDafLayout& kind) {
  Builder b(section);
  auto first_id = [&](auto pred) -> std::optional<std::string> {
    auto it = std::ranges::find_if(section.flows, pred);
    if (it == section.flows.end()) return std::nullopt;
    return it->id;
  };
  // The three tests are tried together on each flow, so section order decides: an earlier flow of
  // type Main wins over a later one whose id is kind.main_flow. The inner and outer flows are
  // searched for in the same way, but just when the layout does not name them.
  const std::string m =
      first_id([&](const core::Flow& f) {
        return f.id == kind.main_flow || f.flow_type == core::FlowType::Main || f.id == "gemara";
      }).value_or(kind.main_flow);
  const std::optional<std::string> inner =
      kind.inner_flow ? kind.inner_flow : first_id([](const core::Flow& f) {
        return f.flow_type == core::FlowType::CommentA || f.id == "rashi";
      });
  const std::optional<std::string> outer =
      kind.outer_flow ? kind.outer_flow : first_id([](const core::Flow& f) {
        return f.flow_type == core::FlowType::CommentB || f.id == "tosafot";
      });
  std::vector<std::size_t> positions;
  std::vector<float> shares;
  // Notes the frame's position and its raw share side by side, keeping the two lists in step for
  // assign_shares.
  auto add_shared = [&](FrameRoleKind role, const std::string& id, float fallback,
                        std::size_t slot) {
    positions.push_back(b.out.frames.size());
    shares.push_back(width_ratio_of(section, id).value_or(fallback));
    b.add(FrameRole{role}, id, std::nullopt, slot);
  };
  // The fallbacks 0.4, 0.28 and 0.32 add up to 1. If a frame is left out, normalising spreads its
  // width over the rest: without the outer frame, 0.4 and 0.28 become about 0.59 and 0.41.
  add_shared(FrameRoleKind::Main, m, 0.4f, 1);
  if (inner && *inner != m) add_shared(FrameRoleKind::InnerSpine, *inner, 0.28f, 2);
  // has_frame covers both earlier frames, so an outer flow equal to the main or the inner one adds
  // no second frame.
  if (outer && !b.has_frame(*outer)) add_shared(FrameRoleKind::OuterMargin, *outer, 0.32f, 3);
  b.assign_shares(positions, std::move(shares));
  if (kind.footnote_band) {
    bool any = false;
    for (const auto& flow : section.flows) {
      // Wider than the strict test, since flows whose id names notes count too, and flows without
      // paragraphs are not skipped.
      if (!is_strict_band_flow(flow) && !core::names_notes(flow.id)) continue;
      // The first match becomes the footnote flow even if it already fills a body frame; in that
      // case just the band is left out.
      if (!any) b.out.footnote_flow_id = flow.id;
      any = true;
      if (!b.has_frame(flow.id)) b.add_band(flow.id);
    }
    // With no notes flow in the section, a "notes" band is made anyway, so the template still has
    // a band to name as its footnote flow.
    if (!any) {
      b.add_band("notes");
      b.out.footnote_flow_id = "notes";
    }
  }
  // Without an expansion flow of its own the layout lets the outer flow expand. If neither is
  // known it stays empty, and validation skips the check.
  b.out.expansion_flow_id = kind.expansion_flow ? kind.expansion_flow : outer;
  return std::move(b.out);
}

PageTemplate build_template(const core::SectionNode& section, const FootnoteBandLayout& kind) {
  Builder b(section);
  std::vector<std::string> body;
  // Band flows named among the body flows are dropped here; they get their frames further down.
  NonBandFlows filter(kind.body_flows, section);
  while (auto id = filter.next()) body.push_back(std::move(*id));
  std::vector<std::size_t> positions;
  std::vector<float> shares;
  // No body flow is left, so the primary flow gets one frame of full width; the loop below then
  // does nothing.
  if (body.empty()) {
    positions.push_back(0);
    shares.push_back(1.0f);
    b.add(FrameRole{FrameRoleKind::Main}, kind.primary_flow, std::nullopt, 1);
  }
  for (std::size_t k = 0; k < body.size(); ++k) {
    positions.push_back(b.out.frames.size());
    // Flows without a ratio count as an equal part before normalising: of two flows, one with 0.7
    // and one without, the shares 0.7 and 0.5 become about 0.58 and 0.42.
    shares.push_back(
        width_ratio_of(section, body[k]).value_or(1.0f / static_cast<float>(body.size())));
    b.add(k == 0 ? FrameRole{FrameRoleKind::Main} : FrameRole{FrameRoleKind::Column, k}, body[k],
          std::nullopt, k + 1);
  }
  b.assign_shares(positions, std::move(shares));
  // The named footnote flow gets its band whether or not the section has such a flow or any text
  // in it.
  b.add_band(kind.footnote_flow);
  // The other strict band flows follow in section order. Unlike add_nonempty_bands, this takes
  // flows without paragraphs too.
  for (const auto& flow : section.flows) {
    if (flow.id == kind.footnote_flow || !is_strict_band_flow(flow) || b.has_frame(flow.id))
      continue;
    b.add_band(flow.id);
  }
  b.out.footnote_flow_id = kind.footnote_flow;
  return std::move(b.out);
}

PageTemplate build_template(const core::SectionNode& section, const CustomConstraintsLayout& kind) {
  Builder b(section);
  // The equal share for flows without a ratio, from the longer of the two lists: three section
  // flows against four in the layout give 0.25 each. The 1 in the list prevents a division by
  // zero.
  const float d = 1.0f / static_cast<float>(
                             std::max({section.flows.size(), kind.flows.size(), std::size_t{1}}));
  for (std::size_t k = 0; k < section.flows.size(); ++k) {
    const core::Flow& flow = section.flows[k];
    const float share = flow.width_ratio.value_or(d);
    const std::string role =
        flow.placement_role ? unicode_lower(*flow.placement_role) : std::string();
    // The role is compared in lower case. A flow with no role, or one not listed here, becomes a
    // column numbered by its place in the section.
    const FrameRole frame_role = role == "primary"        ? FrameRole{FrameRoleKind::Main}
                                 : role == "inner_spine"  ? FrameRole{FrameRoleKind::InnerSpine}
                                 : role == "outer_margin" ? FrameRole{FrameRoleKind::OuterMargin}
                                 : role == "bottom_band"  ? FrameRole{FrameRoleKind::BottomBand}
                                                          : FrameRole{FrameRoleKind::Column, k};
    b.add(frame_role, flow.id, share, k + 1);
    // Band shares stay out of out.proportions, which must match the count of frames that are not
    // bands. When several flows are bands, the last one becomes the footnote flow. Shares are
    // stored as given, without normalising.
    if (frame_role.kind == FrameRoleKind::BottomBand) {
      b.out.footnote_flow_id = flow.id;
    } else {
      b.out.proportions.push_back(share);
    }
  }
  b.out.expansion_flow_id = section.expansion_flow_id;
  return std::move(b.out);
}

}  // namespace

// Checks run in a fixed order and the first failure is returned: frames, content area, margins,
// duplicate flows, expansion and footnote flows, then proportions.
std::expected<void, TemplateError> validate_page_template(const PageTemplate& t, float page_width,
                                                          float page_height,
                                                          float horizontal_allowance,
                                                          float vertical_allowance) {
  if (t.frames.empty()) return std::unexpected(EmptyTemplate{});
  const float w = page_width - horizontal_allowance;
  const float h = page_height - vertical_allowance;
  if (!finite_positive(w) || !finite_positive(h)) return std::unexpected(InvalidContentArea{w, h});
  {
    // A trial run in a solver of its own: it shows whether the margins can be met on this page,
    // and its results are dropped. Each allowance is split evenly over the two opposite sides.
    cassowary::Solver solver;
    const PageBoxVariables box;
    const MarginSpec spec{.page_width = page_width,
                          .page_height = page_height,
                          .inside = horizontal_allowance / 2,
                          .outside = horizontal_allowance / 2,
                          .top = vertical_allowance / 2,
                          .bottom = vertical_allowance / 2,
                          .mirror = false};
    if (!add_margin_constraints(box, solver, spec))
      return std::unexpected(InvalidContentArea{w, h});
  }
  for (std::size_t i = 0; i < t.frames.size(); ++i) {
    // Each pair is compared once. A flow id may fill just one frame, or it would be unclear which
    // frame its lines belong to.
    for (std::size_t j = 0; j < i; ++j) {
      if (t.frames[j].flow_id == t.frames[i].flow_id)
        return std::unexpected(DuplicateFrameFlow{t.frames[i].flow_id});
    }
  }
  auto has_frame = [&](const std::string& id) {
    return std::ranges::any_of(t.frames, [&](const FrameTemplate& f) { return f.flow_id == id; });
  };
  if (t.expansion_flow_id && !has_frame(*t.expansion_flow_id)) {
    return std::unexpected(MissingTemplateFlow{*t.expansion_flow_id, "expansion"});
  }
  if (t.footnote_flow_id && !has_frame(*t.footnote_flow_id)) {
    return std::unexpected(MissingTemplateFlow{*t.footnote_flow_id, "footnote"});
  }
  // A template without proportions is valid; the checks below apply once there is at least one.
  if (t.proportions.empty()) return {};
  const auto n = static_cast<std::size_t>(std::ranges::count_if(
      t.frames, [](const FrameTemplate& f) { return f.role.kind != FrameRoleKind::BottomBand; }));
  if (t.proportions.size() != n)
    return std::unexpected(ProportionCountMismatch{t.proportions.size(), n});
  // The sum is tested before the single values, so shares that are all zero are reported as a bad
  // sum and not as a bad share at index 0.
  const float sum = sum_of(t.proportions);
  if (!finite_positive(sum)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(sum));
    return std::unexpected(InvalidProportions{"Sum of proportions (" + std::string(text) +
                                              ") must be strictly positive and finite"});
  }
  // A good sum can hide a bad share: {1.5, -0.5} adds up to 1 but is refused here at index 1.
  for (std::size_t k = 0; k < t.proportions.size(); ++k) {
    if (!finite_positive(t.proportions[k])) {
      return std::unexpected(InvalidProportions{"Proportion at index " + std::to_string(k) +
                                                " is invalid (" + shortest(t.proportions[k]) +
                                                ")"});
    }
  }
  return {};
}

std::expected<PageTemplate, TemplateError> synthesize_page_template(
    const core::SectionNode& section, const LayoutKind& kind, float page_width, float page_height,
    float horizontal_allowance, float vertical_allowance) {
  // The type held by the layout kind selects the build_template overload, so a new kind needs an
  // overload of its own to compile.
  PageTemplate t = std::visit([&](const auto& k) { return build_template(section, k); }, kind);
  if (auto valid = validate_page_template(t, page_width, page_height, horizontal_allowance,
                                          vertical_allowance);
      !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  return t;
}

// Gives the next id that is not a strict band flow, or nothing once the list is used up. The
// cursor moves before the test, so a skipped id is not looked at again. An id the section does not
// have is returned, since no band flow matches it.
std::optional<std::string> NonBandFlows::next() {
  while (cursor_ < ids_->size()) {
    const std::string& id = (*ids_)[cursor_++];
    const bool band = std::ranges::any_of(
        section_->flows, [&](const core::Flow& f) { return f.id == id && is_strict_band_flow(f); });
    if (!band) return id;
  }
  return std::nullopt;
}

// Orders a flow's own names before others, and a plain name before its expansion. For the base
// "a": "a" gives 0, "a_expansion" 1, "b" 2 and "b_expansion" 3. The length test makes sure nothing
// stands between base and suffix, so "a_b_expansion" gives 3.
unsigned flow_name_sort_key(std::string_view base, std::string_view candidate) {
  constexpr std::string_view suffix = "_expansion";
  const bool own =
      candidate == base || (candidate.size() == base.size() + suffix.size() &&
                            candidate.starts_with(base) && candidate.ends_with(suffix));
  return (own ? 0u : 2u) + (candidate.ends_with(suffix) ? 1u : 0u);
}

}  // namespace vmr::typeset
