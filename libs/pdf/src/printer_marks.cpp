/*
 * Appends PDF stroke operators to a caller's string for crop marks, registration crosses, note
 * separators and column rules. The marks around the trim work directly in the trim box's
 * coordinates, while the page rules flip layout y, which grows downwards, and add an offset. Line
 * width and colour are set before stroking and are not restored afterwards.
 */
#include "printer_marks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "content_ops.hpp"
#include "vmr/core/flow_roles.hpp"

namespace vmr::pdf {
namespace {

// Lengths are in PDF points: 2 mm is 2 * 72 / 25.4 = 5.67.
constexpr float kCropGap = 5.67f;           // 2 mm from the trim corner
constexpr float kCropLength = 14.17f;       // 5 mm
constexpr float kRegistrationGap = 11.34f;  // 4 mm outside the trim edge
constexpr float kRegistrationArm = 4.5f;

void black_hairline(std::string& out, float width, float black) {
  op(out, {width}, "w");
  op(out, {0, 0, 0, black}, "K");
}

}  // namespace

void draw_crop_marks(const Box& trim, std::string& out) {
  const auto [x0, y0, x1, y1] = trim;
  black_hairline(out, 0.25f, 1);
  // With x0 = 100, the left marks run from b = 80.16 to a = 94.33, so the ink stops short of the
  // trim corner.
  const float a = x0 - kCropGap, b = a - kCropLength;
  const float c = x1 + kCropGap, d = c + kCropLength;
  const float e = y0 - kCropGap, f = e - kCropLength;
  const float g = y1 + kCropGap, h = g + kCropLength;
  stroke_line(out, b, y0, a, y0);
  stroke_line(out, x0, f, x0, e);
  stroke_line(out, c, y0, d, y0);
  stroke_line(out, x1, f, x1, e);
  stroke_line(out, b, y1, a, y1);
  stroke_line(out, x0, g, x0, h);
  stroke_line(out, c, y1, d, y1);
  stroke_line(out, x1, g, x1, h);
}

void draw_registration_marks(const Box& trim, std::string& out) {
  const auto [x0, y0, x1, y1] = trim;
  black_hairline(out, 0.25f, 1);
  const float cx = (x0 + x1) * 0.5f;
  const float cy = (y0 + y1) * 0.5f;
  // Each cross reaches 4.5 either side of its centre, so its nearest tip stays 11.34 - 4.5 = 6.84
  // points outside the trim.
  const std::array<std::array<float, 2>, 4> centres{{{cx, y0 - kRegistrationGap},
                                                     {cx, y1 + kRegistrationGap},
                                                     {x0 - kRegistrationGap, cy},
                                                     {x1 + kRegistrationGap, cy}}};
  for (const auto& [px, py] : centres) {
    stroke_line(out, px - kRegistrationArm, py, px + kRegistrationArm, py);
    stroke_line(out, px, py - kRegistrationArm, px, py + kRegistrationArm);
  }
}

// Skips note frames without lines. Callers resume with the previous index plus one; a start at or
// past the end yields nullopt.
std::optional<std::size_t> find_note_frame(std::span<const typeset::FrameLayout> frames,
                                           std::size_t from) {
  for (std::size_t i = from; i < frames.size(); ++i)
    if (!frames[i].lines.empty() && core::is_note_frame_flow(frames[i].flow_id)) return i;
  return std::nullopt;
}

void draw_note_separator_rules(const typeset::PageLayout& page, float ox, float oy, float height,
                               std::string& out) {
  std::vector<const typeset::FrameLayout*> notes;
  for (auto i = find_note_frame(page.frames, 0); i; i = find_note_frame(page.frames, *i + 1))
    notes.push_back(&page.frames[*i]);
  // Stability keeps frames with equal y in page order.
  std::stable_sort(notes.begin(), notes.end(), [](const auto* a, const auto* b) {
    // Total order, so NaN positions sort without breaking the comparison.
    const auto key = [](float v) {
      std::int32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      // Negative floats grow in magnitude as their bits increase, so the complement reverses them:
      // -0.0 maps to -1, just below +0.0 at 0.
      return bits < 0 ? ~(bits & 0x7FFFFFFF) : bits;
    };
    return key(a->rect.y) < key(b->rect.y);
  });
  // After sorting, index 0 is the topmost note frame and gets the heavier, longer rule. At width
  // 300 it is 99 points long and later ones are 54; at width 60 both fall back to 24.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const typeset::Rect& r = notes[i]->rect;
    const float width = i == 0 ? 0.5f : 0.35f;
    const float factor = i == 0 ? 0.33f : 0.18f;
    float length = std::max(factor * r.width, 24.0f);
    // std::max returns its first argument when that is NaN, so the minimum alone would not catch
    // it.
    if (std::isnan(length)) length = 24.0f;
    // The rule is anchored at the frame's right edge and extends left.
    const float xr = r.width + (r.x + ox);
    // With height 800, r.y 700 and oy 0, this gives 102.5, which is 2.5 points above the frame's
    // top.
    const float yr = height - r.y + oy + 2.5f;
    black_hairline(out, width, 1);
    stroke_line(out, xr - length, yr, xr, yr);
  }
}

void draw_column_rules(const typeset::PageLayout& page, float ox, float oy, float height,
                       std::string& out) {
  for (const auto& [x1, y1, x2, y2] : page.column_rules) {
    // Set inside the loop, so a page without column rules adds nothing to the output.
    black_hairline(out, 0.4f, 0.65f);
    stroke_line(out, x1 + ox, height - y1 + oy, x2 + ox, height - y2 + oy);
  }
}

}  // namespace vmr::pdf
