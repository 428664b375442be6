/*
 * Works up from the foot of the page. The variable q holds the text height still free; each band
 * placed takes its own height and a gutter from it, and the columns are then solved in what
 * remains. Only after that can a column be shortened, because its spare height is measured against
 * the final q. The shortened frame and the expansion frame below it share that column, found again
 * by flow id among the solved frames.
 */
#include "commentary/multi_flow_placement.hpp"

#include <algorithm>
#include <cmath>

#include "vmr/core/flow_roles.hpp"

namespace vmr::typeset {
namespace {

// Infinite, NaN and negative measures all become zero, so a page smaller than its margins gives an
// empty area, not a negative one.
float clean(float value) {
  return std::isfinite(value) && value >= 0 ? value : 0.0f;
}

// min that ignores a NaN bound.
float min_of(float value, float bound) {
  return std::isnan(bound) ? value : std::min(value, bound);
}

bool is_band_frame(const FrameTemplate& f) {
  return core::is_band_frame(f.role.kind == FrameRoleKind::BottomBand, f.flow_id);
}

FrameRect* entry_named(std::vector<FrameRect>& frames, std::string_view name) {
  for (FrameRect& f : frames) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Assumes the column starts at v. With m = 200, q = 348 and a gutter of 12, the new frame starts
// at v + 212 and is 136 high, so it ends at v + 348, the old foot. The rectangle is computed
// before push_back, which may reallocate the vector and leave the reference to the shortened frame
// dangling.
void open_expansion(std::vector<FrameRect>& frames, FrameRect& shortened, std::string_view target,
                    float m, float v, float q, float gutter) {
  shortened.rect.height = m;
  const Rect below{shortened.rect.x, v + m + gutter, shortened.rect.width, clean(q - m - gutter)};
  frames.push_back({std::string(target) + std::string(kExpansionSuffix), below});
}

}  // namespace

MultiFlowPlacement place_multi_flow_page(std::span<const FrameTemplate> frames,
                                         PagePlacementRequest r) {
  MultiFlowPlacement out;
  const float v = r.top;
  const float left = r.mirror ? r.outside : r.inside;
  const float p = clean(r.page_width - r.inside - r.outside);
  float q = clean(r.page_height - v - r.bottom);
  const float gutter = std::min(0.05f * p, 12.0f);
  // All template bands together share 40% of the text height. With q = 600 the budget is 240: a
  // band asking for 150 gets it, and a next one asking for 100 gets the 90 left.
  float budget = 0.4f * q;

  std::vector<const FrameTemplate*> bands;
  for (const FrameTemplate& f : frames) {
    if (is_band_frame(f)) bands.push_back(&f);
  }
  // Reverse order puts the template's last band lowest on the page, so it is also first in
  // band_frames and becomes the primary band.
  for (auto it = bands.rbegin(); it != bands.rend(); ++it) {
    const FrameTemplate& f = **it;
    // The measured footnote height replaces the template's preference only when there is a single
    // band; with several, nothing tells which one it belongs to.
    const float request =
        bands.size() == 1 && r.want_footnote_band ? r.footnote_band_height : f.preferred_height;
    if (!(std::isfinite(request) && request > 0 && q > 0 && budget > 0)) continue;
    const float x = min_of(min_of(request, budget), q);
    out.band_frames.push_back({f.flow_id, Rect{left, v + q - x, p, x}});
    q = clean(q - x - gutter);
    budget = clean(budget - x);
  }
  // Applies only when the template declares no band at all, not when its bands were skipped above.
  if (bands.empty() && r.want_footnote_band && q > 0 && clean(r.footnote_band_height) > 0) {
    const float x = min_of(min_of(r.footnote_band_height, 0.4f * q), q);
    if (x > 0) {
      out.band_frames.push_back({"footnote", Rect{left, v + q - x, p, x}});
      q = clean(q - x - gutter);
    }
  }
  if (!out.band_frames.empty()) out.primary_band = out.band_frames.front();

  std::vector<FrameTemplate> text;
  for (const FrameTemplate& f : frames) {
    if (f.role.kind != FrameRoleKind::BottomBand) text.push_back(f);
  }
  // The height passed is that of a page with margin v at both top and bottom, which leaves exactly
  // q between them, so the columns stop above the bands.
  out.frames = layout_multi_flow(r.page_width, 2 * v + q, r.inside, r.outside, v, text, r.mirror);

  const FrameTemplate* main = nullptr;
  for (const FrameTemplate& f : text) {
    if (f.role.kind == FrameRoleKind::Main || f.slot == 1 ||
        (f.role.kind == FrameRoleKind::Column && f.flow_id == "main")) {
      main = &f;
      break;
    }
  }
  const FrameTemplate* target = nullptr;
  // A requested flow that has no text frame leaves target null, and the main frame is then not
  // expanded.
  if (r.expansion_flow_id) {
    for (const FrameTemplate& f : text) {
      if (f.flow_id == *r.expansion_flow_id) {
        target = &f;
        break;
      }
    }
  } else {
    for (const FrameTemplate& f : text) {
      if (f.role.kind == FrameRoleKind::InnerSpine || f.slot == 2) {
        target = &f;
        break;
      }
    }
    if (!target && !text.empty()) {
      target = &text.front();
      if (target == main) target = text.size() > 1 ? &text[1] : nullptr;
    }
  }

  if (r.expand_main) {
    const float m = std::min(q, clean(r.main_text_height));
    FrameRect* entry = main ? entry_named(out.frames, main->flow_id) : nullptr;
    // The margin is strict: with q = 348, a text height of 318 leaves the frame whole, while 317
    // shortens it.
    if (text.size() >= 2 && target && q - kShortenMarginPt > m && entry) {
      open_expansion(out.frames, *entry, target->flow_id, m, v, q, gutter);
      // Returning here keeps to one expansion frame per page; shortened_flow is considered only
      // when the main frame was not expanded.
      return out;
    }
  }
  if (r.shortened_flow) {
    const ShortenedFlow shortened = std::move(*r.shortened_flow);
    const float m = std::min(q, clean(shortened.height));
    FrameRect* entry = entry_named(out.frames, shortened.flow_id);
    if (q - kShortenMarginPt > m && entry) {
      // Unlike the main case, the frame is shortened even if no other flow is found to run on
      // below it.
      entry->rect.height = m;
      const FrameTemplate* into = nullptr;
      // A flow cannot run on beneath itself, so a request naming the shortened flow falls back to
      // the first other text frame that is not Main.
      if (r.expansion_flow_id && *r.expansion_flow_id != shortened.flow_id) {
        for (const FrameTemplate& f : text) {
          if (f.flow_id == *r.expansion_flow_id) {
            into = &f;
            break;
          }
        }
      } else {
        for (const FrameTemplate& f : text) {
          if (f.flow_id != shortened.flow_id && f.role.kind != FrameRoleKind::Main) {
            into = &f;
            break;
          }
        }
      }
      if (into) open_expansion(out.frames, *entry, into->flow_id, m, v, q, gutter);
    }
  }
  return out;
}

}  // namespace vmr::typeset
