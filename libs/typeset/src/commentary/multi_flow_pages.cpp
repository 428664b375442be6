// The page loop of a multi-flow section: for each page the footnote bands
// are sized from the notes still waiting, the main text or a short
// commentary may be cut short so that another commentary runs on beneath it,
// the frames are placed and filled, the bands paginated, the text columns
// balanced, and the page written with its folio.
#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <set>

#include "commentary/multi_flow_placement.hpp"
#include "commentary/section_flow_state.hpp"
#include "pages/column_balance.hpp"
#include "pages/column_section.hpp"
#include "pages/footnote_pagination.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/flow_roles.hpp"
#include "vmr/typeset/commentary/multi_flow_section.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

constexpr std::uint64_t kMaxPages = 500;

// What the band allocation reads of the waiting notes: their heights, and
// only as many as can change the band's height (a band never grows past
// its ratio of the page).
std::vector<LineLayout> band_request_lines(std::span<const LineLayout> lines,
                                           const FootnoteBandSettings& settings, float available) {
  const float enough =
      static_cast<float>(settings.columns) * settings.max_band_height_ratio * available;
  const bool bounded = std::isfinite(enough) && enough > 0;
  std::vector<LineLayout> out;
  float sum = 0;
  for (const LineLayout& line : lines) {
    LineLayout height_only;
    height_only.height = line.height;
    out.push_back(std::move(height_only));
    sum += line.height;
    if (bounded && sum > enough) break;
  }
  return out;
}

// The flow's remaining text height (drop-cap lines stand beside others),
// counted only as far as `limit`.
float remaining_height(std::span<const LineLayout> lines, float limit) {
  float sum = 0;
  for (const LineLayout& line : lines) {
    if (!line.is_drop_cap) sum += line.height;
    if (sum >= limit) break;
  }
  return sum;
}

// The main-text paragraphs that begin within the first `height` of the main
// text still waiting: those the page is expected to take.
std::set<core::Ulid> paragraphs_within(std::span<const LineLayout> lines, float height) {
  std::set<core::Ulid> out;
  float sum = 0;
  for (const LineLayout& line : lines) {
    if (sum >= height) break;
    if (line.paragraph_id) out.insert(*line.paragraph_id);
    if (!line.is_drop_cap) sum += line.height;
  }
  return out;
}

// How many of the waiting notes may go on this page: a note goes with the
// main-text paragraph it is anchored to, so the notes stop, in order, at the
// first one whose paragraph is neither on a page yet nor among `coming`.
// Counted only as far as a band could hold.
std::size_t notes_due(const SectionFlowState& state, std::span<const LineLayout> rest,
                      const std::set<core::Ulid>& coming, float enough) {
  std::size_t n = 0;
  float sum = 0;
  for (; n < rest.size() && sum <= enough; ++n) {
    const core::AnchorDefinition* anchor = main_text_anchor(state, rest[n]);
    if (anchor && !state.placed_main_paragraphs.contains(anchor->primary_node_id) &&
        !coming.contains(anchor->primary_node_id))
      break;
    sum += rest[n].height;
  }
  return n;
}

bool is_commentary_frame(const FrameTemplate& frame) {
  return frame.role.kind != FrameRoleKind::Main && frame.role.kind != FrameRoleKind::BottomBand;
}

PageLayout make_page_record(const SectionFlowState& state, const PageSetup& setup,
                            std::vector<FrameLayout> frames) {
  PageLayout page;
  page.dimensions = Rect{0, 0, setup.page_width_pt, setup.page_height_pt};
  page.frames = std::move(frames);
  for (const core::Flow& flow : state.section->flows) {
    const std::span<const LineLayout> rest = remaining_lines(state, flow.id);
    if (rest.empty()) continue;
    BreakToken token;
    token.paragraph_id = rest.front().paragraph_id;
    token.section_index = 0;
    token.paragraph_index = rest.data() - state.flow_lines.find(flow.id)->second.data();
    std::optional<std::uint32_t> low;
    for (const PositionedGlyph& g : rest.front().glyphs)
      low = std::min(low.value_or(g.cluster), g.cluster);
    token.char_offset = low.value_or(0);
    page.break_token = token;
    break;
  }
  return page;
}

// Lines that no page took: the loop stopped without progress or at the page
// limit, or their flow has no frame.
std::size_t unplaced_lines(const SectionFlowState& state) {
  std::size_t n = 0;
  for (const auto& [flow, lines] : state.flow_lines) n += remaining_lines(state, flow).size();
  return n;
}

// Pages in the middle of a section mostly repeat a placement made a few pages
// before (same frames, same side, a band height their notes keep coming back
// to): the placements used last are kept and reused, the least recently used
// given up first. Solving one costs far more than looking through them.
class PlacementMemo {
 public:
  const MultiFlowPlacement& place(const std::vector<FrameTemplate>& frames,
                                  PagePlacementRequest request) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->frames == frames && same_request(it->request, request)) {
        entries_.splice(entries_.end(), entries_, it);
        return entries_.back().placement;
      }
    }
    if (entries_.size() == kKept) entries_.pop_front();
    Entry& e = entries_.emplace_back();
    e.frames = frames;
    e.placement = place_multi_flow_page(frames, request);
    if (request.expansion_flow_id) e.expansion = std::string(*request.expansion_flow_id);
    e.request = std::move(request);
    // The entry keeps its own copy of the text the request points to.
    e.request.expansion_flow_id =
        e.expansion ? std::optional<std::string_view>(*e.expansion) : std::nullopt;
    return entries_.back().placement;
  }

 private:
  static constexpr std::size_t kKept = 16;
  struct Entry {
    std::vector<FrameTemplate> frames;
    PagePlacementRequest request;
    MultiFlowPlacement placement;
    std::optional<std::string> expansion;
  };

  static bool same_request(const PagePlacementRequest& a, const PagePlacementRequest& b) {
    auto same_shortened = [](const std::optional<ShortenedFlow>& x,
                             const std::optional<ShortenedFlow>& y) {
      return x.has_value() == y.has_value() &&
             (!x || (x->flow_id == y->flow_id && x->height == y->height));
    };
    return a.page_width == b.page_width && a.page_height == b.page_height && a.inside == b.inside &&
           a.outside == b.outside && a.top == b.top && a.bottom == b.bottom &&
           a.mirror == b.mirror && a.expand_main == b.expand_main &&
           // The main text's height is read only when its frame is cut to it.
           (!a.expand_main || a.main_text_height == b.main_text_height) &&
           a.want_footnote_band == b.want_footnote_band &&
           a.footnote_band_height == b.footnote_band_height &&
           a.expansion_flow_id == b.expansion_flow_id &&
           same_shortened(a.shortened_flow, b.shortened_flow);
  }

  // A list, so that an entry's own text stays where its request points
  // while entries move; the most recently used last.
  std::list<Entry> entries_;
};

// The room below an ending main text, shared among the commentaries of the
// page that still have lines once their own columns are full, one above the
// other across the main column: the one with less left above, in about the
// height its rest takes at that width, and the last in all that is left.
std::vector<FrameRect> room_under_main(const SectionFlowState& state, const Rect& room,
                                       std::span<const FrameRect> page_frames, float gutter) {
  struct Waiting {
    const FrameRect* frame;
    float left;  // its rest's height at the room's width
    float line;
  };
  std::vector<Waiting> waiting;
  for (const FrameRect& f : page_frames) {
    if (f.name == state.primary_flow_id || f.name.ends_with(kExpansionSuffix) ||
        core::names_notes(f.name))
      continue;
    const std::span<const LineLayout> rest = remaining_lines(state, f.name);
    if (rest.empty()) continue;
    const auto width = state.flow_widths.find(f.name);
    const float measure = width == state.flow_widths.end() ? f.rect.width : width->second;
    const float left = remaining_height(rest, room.height * room.width / std::max(measure, 1.0f));
    waiting.push_back({&f, left * measure / std::max(room.width, 1.0f), rest.front().height});
  }
  std::stable_sort(waiting.begin(), waiting.end(),
                   [](const Waiting& a, const Waiting& b) { return a.left < b.left; });
  std::vector<FrameRect> out;
  float y = room.y;
  const float bottom = room.y + room.height;
  for (std::size_t i = 0; i < waiting.size() && bottom - y > 0; ++i) {
    const Waiting& w = waiting[i];
    // A line more than the estimate: a re-set paragraph may take one more.
    const float height = i + 1 == waiting.size()
                             ? bottom - y
                             : std::min(bottom - y, std::ceil(w.left / w.line + 1) * w.line);
    out.push_back({w.frame->name + std::string(kExpansionSuffix),
                   Rect{room.x, y, room.width, height}});
    y += height + gutter;
  }
  return out;
}

// The column a commentary has on a page of all the template's columns, when
// what it has left fits there.
std::optional<FrameRect> own_column(const SectionFlowState& state, PlacementMemo& placements,
                                    const PagePlacementRequest& page, const std::string& flow) {
  std::vector<FrameTemplate> columns;
  for (const FrameTemplate& f : state.page_template.frames) {
    if (f.role.kind != FrameRoleKind::BottomBand && !core::names_notes(f.flow_id))
      columns.push_back(f);
  }
  if (columns.size() < 2) return std::nullopt;
  PagePlacementRequest request = page;
  request.expand_main = false;
  request.expansion_flow_id.reset();
  request.shortened_flow.reset();
  for (const FrameRect& f : placements.place(columns, std::move(request)).frames) {
    if (f.name != flow) continue;
    const float left = remaining_height(remaining_lines(state, flow), f.rect.height + 1);
    if (left > f.rect.height) return std::nullopt;
    return f;
  }
  return std::nullopt;
}

}  // namespace

FootnoteBandSettings band_settings(const core::DocumentRoot& document, std::string_view flow) {
  FootnoteBandSettings s;
  s.apparatus_id = std::string(flow);
  s.column_gap_pt = kDefaultColumnGutterPt;
  if (const auto apparatus = core::find_footnote_apparatus(document, flow)) {
    s.apparatus_id = apparatus->id;
    s.columns = std::max<std::uint32_t>(apparatus->columns, 1);
    s.column_gap_pt = apparatus->column_gap_pt;
    s.max_band_height_ratio = apparatus->max_band_height_ratio;
    s.space_above_pt = apparatus->space_above_pt;
  }
  return s;
}

float short_flow_limit(const PageSetup& setup) {
  return setup.page_height_pt - setup.margin_top_pt - setup.margin_bottom_pt - kShortenMarginPt;
}

ShortFlows find_short_flows(const SectionFlowState& state, std::span<const FrameTemplate> active,
                            float limit) {
  ShortFlows out;
  const auto main_frame = std::find_if(active.begin(), active.end(), [](const FrameTemplate& f) {
    return f.role.kind == FrameRoleKind::Main;
  });
  if (main_frame != active.end()) {
    out.main_text_height = remaining_height(remaining_lines(state, main_frame->flow_id), limit);
    out.expand_main = out.main_text_height > 0 && out.main_text_height < limit;
  }
  if (!out.expand_main) {
    for (const FrameTemplate& f : active) {
      if (!is_commentary_frame(f)) continue;
      out.main_text_height = remaining_height(remaining_lines(state, f.flow_id), limit);
      if (out.main_text_height > 0 && out.main_text_height < limit) {
        out.shortened = ShortenedFlow{f.flow_id, out.main_text_height};
        break;
      }
    }
  }
  // The template's expansion flow while it has lines left: the room below
  // a short flow goes to a flow that can fill it.
  const std::optional<std::string>& named = state.page_template.expansion_flow_id;
  if (named && !remaining_lines(state, *named).empty()) {
    out.expansion_flow_id = *named;
    return out;
  }
  // Else the commentary with the most lines left; on a tie the later frame.
  std::size_t most = 0;
  for (const FrameTemplate& f : active) {
    if (!is_commentary_frame(f)) continue;
    const std::size_t n = remaining_lines(state, f.flow_id).size();
    if (n > 0 && (!out.expansion_flow_id || n >= most)) {
      out.expansion_flow_id = f.flow_id;
      most = n;
    }
  }
  return out;
}

std::span<const LineLayout> remaining_lines(const SectionFlowState& state, std::string_view flow) {
  const auto lines = state.flow_lines.find(flow);
  if (lines == state.flow_lines.end()) return {};
  const auto cursor = state.flow_cursors.find(flow);
  const std::size_t from = cursor == state.flow_cursors.end() ? 0 : cursor->second;
  if (from >= lines->second.size()) return {};
  return std::span<const LineLayout>(lines->second).subspan(from);
}

std::vector<PageLayout> make_section_pages(SectionFlowState& state, const TypesetEngine& engine,
                                           const core::DocumentRoot& document) {
  const PageSetup& setup = engine.page_setup();
  const float available = state.content_area.height;
  const float short_limit = short_flow_limit(setup);
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  const std::uint64_t first_page = state.page_number;
  const BalanceOptions balance{BalanceTarget{BalanceTarget::Kind::Tallest, 0}, 3, 3.5f, 16.0f};
  std::vector<PageLayout> pages;
  PlacementMemo placements;
  while (true) {
    PageFillState fill;

    // The bands are sized for the notes of the main text that the page is
    // expected to take: first as if the bands took no room, then with the
    // room they take.
    const std::span<const LineLayout> main_rest = remaining_lines(state, state.primary_flow_id);
    std::vector<FootnoteBandAllocation> bands;
    float band_total = 0;
    ByFlow<std::size_t> due;
    for (int round = 0; round < 2 && !state.footnote_slots.empty(); ++round) {
      const std::set<core::Ulid> coming =
          paragraphs_within(main_rest, std::max(0.0f, available - band_total));
      std::vector<FootnoteBandRequest> requests;
      due.clear();
      for (const FrameTemplate& slot : state.footnote_slots) {
        const std::span<const LineLayout> rest = remaining_lines(state, slot.flow_id);
        if (rest.empty()) continue;
        FootnoteBandSettings settings = band_settings(document, slot.flow_id);
        const std::size_t n =
            notes_due(state, rest, coming, static_cast<float>(settings.columns) * available);
        due.insert_or_assign(slot.flow_id, n);
        if (n == 0) continue;
        std::vector<LineLayout> lines = band_request_lines(rest.first(n), settings, available);
        requests.push_back({slot.flow_id, std::move(lines), std::move(settings)});
      }
      bands = allocate_footnote_bands(requests, available);
      band_total = 0;
      for (const FootnoteBandAllocation& b : bands) band_total += b.height;
    }

    // A band whose notes wait for a later page takes no room on this one.
    std::vector<FrameTemplate> active;
    for (const FrameTemplate& f : state.page_template.frames) {
      const auto waiting = due.find(f.flow_id);
      if (waiting != due.end() && waiting->second == 0) continue;
      if (!remaining_lines(state, f.flow_id).empty()) active.push_back(f);
    }
    if (active.empty()) active = state.page_template.frames;
    for (FrameTemplate& f : active) {
      for (const FootnoteBandAllocation& b : bands) {
        if (b.flow_id == f.flow_id) {
          f.preferred_height = b.height;
          break;
        }
      }
    }

    ShortFlows short_flows = find_short_flows(state, active, short_limit);

    PagePlacementRequest request;
    request.page_width = setup.page_width_pt;
    request.page_height = setup.page_height_pt;
    request.inside = setup.margin_inside_pt;
    request.outside = setup.margin_outside_pt;
    request.top = setup.margin_top_pt;
    request.bottom = setup.margin_bottom_pt;
    request.mirror = page_is_mirrored(state.page_number, rtl);
    // The main column is cut short only once the main text has ended on the
    // page: cut before filling, a main text held back by its commentaries
    // would leave a hole above the expansion frame.
    request.expand_main = false;
    request.main_text_height = short_flows.main_text_height;
    request.want_footnote_band = !bands.empty();
    request.footnote_band_height = band_total;
    request.expansion_flow_id = short_flows.expansion_flow_id;
    request.shortened_flow = std::move(short_flows.shortened);
    const bool main_may_end = short_flows.expand_main && short_flows.expansion_flow_id;
    const PagePlacementRequest unexpanded = request;
    const MultiFlowPlacement* placement = &placements.place(active, std::move(request));

    auto fill_order = [&](const MultiFlowPlacement& placed) {
      std::vector<FrameRect> order = placed.frames;
      std::stable_sort(order.begin(), order.end(), [&](const FrameRect& a, const FrameRect& b) {
        return flow_name_sort_key(state.primary_flow_id, a.name) <
               flow_name_sort_key(state.primary_flow_id, b.name);
      });
      return order;
    };
    std::vector<FrameRect> order = fill_order(*placement);
    std::vector<FrameLayout> frames;
    std::size_t next = 0;
    std::optional<Rect> main_ended_in;
    if (main_may_end && !order.empty() && order.front().name == state.primary_flow_id) {
      std::optional<FrameLayout> main =
          fill_multi_flow_frame(state, engine, order.front(), order, fill);
      ++next;
      if (main && remaining_lines(state, state.primary_flow_id).empty()) {
        float used = 0;
        for (const LineLayout& line : main->lines) used = std::max(used, line.baseline_y);
        PagePlacementRequest expanded = unexpanded;
        expanded.expand_main = true;
        expanded.main_text_height = used;
        placement = &placements.place(active, std::move(expanded));
        order = fill_order(*placement);
        main->rect = order.front().rect;
        main_ended_in = main->rect;
      }
      if (main) frames.push_back(std::move(*main));
    } else if (order.size() == 1 && order.front().name != state.primary_flow_id) {
      // A commentary left alone stands on its own side, in its own column,
      // while what it has left fits there.
      if (const std::optional<FrameRect> own =
              own_column(state, placements, unexpanded, order.front().name))
        order.front() = *own;
    }
    const float gutter = std::min(0.05f * state.content_area.width, 12.0f);
    for (; next < order.size(); ++next) {
      if (main_ended_in && order[next].name.ends_with(kExpansionSuffix) &&
          std::abs(order[next].rect.x - main_ended_in->x) < 0.5f) {
        // The room under the ending main text goes to every commentary that
        // still has lines once its own column is full.
        for (const FrameRect& part : room_under_main(state, order[next].rect, order, gutter)) {
          if (auto filled = fill_multi_flow_frame(state, engine, part, order, fill))
            frames.push_back(std::move(*filled));
        }
        continue;
      }
      if (auto filled = fill_multi_flow_frame(state, engine, order[next], order, fill))
        frames.push_back(std::move(*filled));
    }

    std::vector<FrameRect> band_frames = placement->band_frames;
    if (band_frames.empty() && placement->primary_band)
      band_frames.push_back(*placement->primary_band);
    for (const FrameRect& band : band_frames) {
      const FootnoteBandSettings settings = band_settings(document, band.name);
      FrameLayout out;
      out.frame_id = "frame_" + std::to_string(state.page_number) + "_" + band.name;
      out.flow_id = band.name;
      out.rect = band.rect;
      std::span<const LineLayout> rest = remaining_lines(state, band.name);
      // Now that the page's main text is placed, its notes are due.
      if (due.contains(band.name))
        rest = rest.first(
            notes_due(state, rest, {}, static_cast<float>(settings.columns) * band.rect.height));
      if (!rest.empty()) {
        FootnoteSlice slice =
            paginate_footnotes_limited(rest, band.rect.width, band.rect.height, settings, true);
        if (slice.taken > 0) {
          state.flow_cursors.insert_or_assign(band.name,
                                              state.flow_cursors[band.name] + slice.taken);
          fill.page_progress = true;
        }
        out.lines = std::move(slice.lines);
      }
      frames.push_back(std::move(out));
    }

    auto placement_position = [&](const std::string& flow) {
      for (std::size_t i = 0; i < placement->frames.size(); ++i) {
        if (placement->frames[i].name == flow) return i;
      }
      return placement->frames.size();
    };
    std::stable_sort(frames.begin(), frames.end(), [&](const FrameLayout& a, const FrameLayout& b) {
      return placement_position(a.flow_id) < placement_position(b.flow_id);
    });

    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (!core::names_notes(frames[i].flow_id) && frames[i].lines.size() > 2)
        columns.push_back(i);
    }
    if (columns.size() >= 2) {
      std::vector<FrameLayout> taken;
      for (std::size_t i : columns) taken.push_back(std::move(frames[i]));
      balance_column_heights(taken, balance);
      for (std::size_t k = 0; k < columns.size(); ++k) frames[columns[k]] = std::move(taken[k]);
    }

    // A page on which nothing moved holds no line: it ends the section
    // without being added, unless it would be the section's only page.
    if (!fill.page_progress && !pages.empty()) break;
    pages.push_back(make_page_record(state, setup, std::move(frames)));
    ++state.page_number;
    if (!pages.back().break_token || !fill.page_progress ||
        state.page_number - first_page >= kMaxPages)
      break;
  }

  // No text leaves the section silently.
  if (const std::size_t lost = unplaced_lines(state); lost > 0) {
    LayoutDiagnostic d;
    d.code = kMultiFlowLinesUnplaced;
    d.severity = DiagnosticSeverity::Warning;
    d.message = "Section " + state.section->name + ": " + std::to_string(lost) +
                (lost == 1 ? " line" : " lines") + " could not be placed";
    pages.back().diagnostics.push_back(std::move(d));
  }
  return pages;
}

}  // namespace vmr::typeset
