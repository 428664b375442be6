// The SVG-subset scanner: tags from "<" to ">", groups as a transform stack,
// shapes as PDF path operators fitted into the ornament's box.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content_ops.hpp"
#include "svg_attributes.hpp"
#include "svg_path_data.hpp"
#include "vmr/base/white_space.hpp"
#include "vmr/pdf/color_conversion.hpp"
#include "vmr/pdf/object_writer.hpp"
#include "vmr/pdf/ornament.hpp"

namespace vmr::pdf {
namespace {

using svg::AffineTransform;
using svg::SvgPaint;

// The defaults are the view used when the markup gives no usable size.
struct ViewBox {
  float x = 0, y = 0, width = 100, height = 100;
};

// A viewBox attribute takes precedence over width and height: if it is present but malformed, the
// default view is used and the two lengths are not consulted. Whatever the source, width and
// height come out positive, which the painter needs because it divides by both.
ViewBox read_view_box(std::string_view markup) {
  const std::size_t open = markup.find("<svg");
  if (open == std::string_view::npos) return {};
  const std::size_t close = markup.find('>', open + 4);
  if (close == std::string_view::npos) return {};
  const std::string_view attributes = markup.substr(open + 4, close - open - 4);
  if (const auto box = svg::find_attribute(attributes, "viewBox")) {
    const std::vector<float> n = svg::parse_number_list(*box);
    if (n.size() == 4 && n[2] > 0 && n[3] > 0) return {n[0], n[1], n[2], n[3]};
    return {};
  }
  const float w = svg::parse_length_attribute(attributes, "width", 100);
  const float h = svg::parse_length_attribute(attributes, "height", 100);
  if (w > 0 && h > 0) return {0, 0, w, h};
  return {};
}

// Draws one ornament in a single pass. run cuts the markup into tags, tag keeps the group
// transforms on stack_, and shape turns a drawable element into colour, path and paint operators
// appended to out_. The stack and the count are not reset, so a painter serves one run.
class OrnamentPainter {
 public:
  OrnamentPainter(std::string_view markup, float x, float y, float width, float height,
                  const core::Color& color, OutputCondition condition, const SpotColorTable& spots,
                  std::string& out)
      : box_x_(x),
        box_y_(y),
        box_h_(height),
        color_(color),
        condition_(condition),
        spots_(spots),
        out_(out) {
    view_ = read_view_box(markup);
    // The smaller ratio becomes the scale, so the whole view fits without distortion, and the
    // space left over is split evenly. A 100 by 100 view in a 200 by 100 box has ratios 2 and 1:
    // scale_ is 1, dx_ is (200 - 100) / 2 = 50 and dy_ is 0.
    const float qx = width / view_.width, qy = height / view_.height;
    float s = NAN;
    // A ratio that is NaN yields to the other one. The lower limit keeps the scale positive even
    // for an empty or negative box.
    if (!std::isnan(qx)) s = qx;
    if (!std::isnan(qy)) s = std::isnan(s) ? qy : std::min(s, qy);
    scale_ = std::isnan(s) ? 0.0001f : std::max(s, 0.0001f);
    dx_ = (width - view_.width * scale_) / 2;
    dy_ = (height - view_.height * scale_) / 2;
    // The identity at the bottom lets tag call back() outside every group.
    stack_.push_back({});
  }

  std::size_t run(std::string_view markup) {
    // The q and Q pair keeps the colours and line widths set by the shapes from reaching the page
    // content that follows. Both are written even if nothing is painted.
    out_ += "q\n";
    std::size_t at = 0;
    for (;;) {
      const std::size_t open = markup.find('<', at);
      if (open == std::string_view::npos) break;
      const std::size_t close = markup.find('>', open + 1);
      // An unclosed tag ends the scan; what was drawn before it stays.
      if (close == std::string_view::npos) break;
      tag(utf8::trim_white_space(markup.substr(open + 1, close - open - 1)));
      at = close + 1;
    }
    out_ += "Q\n";
    return painted_;
  }

 private:
  void tag(std::string_view t) {
    if (t.empty() || t.front() == '!' || t.front() == '?') return;
    if (t.front() == '/') {
      // Only groups push a transform, so only their closing tags pop one. The size test ignores a
      // surplus closing tag and protects the bottom entry.
      if (svg::equals_ascii_ci(utf8::trim_white_space(t.substr(1)), "g") && stack_.size() > 1)
        stack_.pop_back();
      return;
    }
    bool self_closing = false;
    // The slash has to go before the name is split off, or "g/" would not be recognised as a
    // group.
    if (t.back() == '/') {
      self_closing = true;
      t = utf8::trim_white_space(t.substr(0, t.size() - 1));
    }
    const std::size_t name_end = t.find_first_of(" \t\n\r");
    const std::string_view name = t.substr(0, name_end);
    const std::string_view attrs = name_end == std::string_view::npos
                                       ? std::string_view{}
                                       : utf8::trim_white_space(t.substr(name_end));
    const AffineTransform own = svg::parse_transform(svg::find_attribute(attrs, "transform"));
    // The element's own transform acts first, then those of the groups around it, which
    // stack_.back() already holds combined.
    const AffineTransform m = svg::compose(stack_.back(), own);
    if (svg::equals_ascii_ci(name, "g")) {
      // A self-closing group has no closing tag to pop its entry; pushed, its transform would move
      // the shapes after it.
      if (!self_closing) stack_.push_back(m);
      return;
    }
    shape(name, attrs, m);
  }

  // Groups hand down nothing but their transform: fill, stroke and the rest are read from the
  // shape's own tag. The returns ahead of set_paint_colors leave both the content and the count
  // untouched.
  void shape(std::string_view name, std::string_view a, const AffineTransform& m) {
    const auto length = [&](std::string_view key) {
      return svg::parse_length_attribute(a, key, 0);
    };
    const auto attr = [&](std::string_view key) { return svg::find_attribute(a, key); };
    SvgPaint fill = svg::parse_paint(attr("fill"), svg::CurrentColor{});
    SvgPaint stroke = svg::parse_paint(attr("stroke"), svg::NoPaint{});
    const auto rule = attr("fill-rule");
    bool even_odd = rule && svg::equals_ascii_ci(*rule, "evenodd");
    const float stroke_width = svg::parse_length_attribute(a, "stroke-width", 1);

    // The path is stored as a function and run later, because PDF allows no colour or line width
    // operators between the start of a path and its painting.
    std::function<void()> path;
    const auto is = [&](std::string_view n) { return svg::equals_ascii_ci(name, n); };
    if (is("line")) {
      // A line has no area to fill, and without a stroke attribute it takes the ornament's colour.
      fill = svg::NoPaint{};
      stroke = svg::parse_paint(attr("stroke"), svg::CurrentColor{});
      even_odd = false;
      const float x1 = length("x1"), y1 = length("y1"), x2 = length("x2"), y2 = length("y2");
      path = [=, this] {
        point(m, x1, y1, "m");
        point(m, x2, y2, "l");
      };
    } else if (is("rect")) {
      const float x = length("x"), y = length("y"), w = length("width"), h = length("height");
      if (!(w > 0 && h > 0)) return;
      // The four corners are mapped one by one, since under a rotating or skewing transform the
      // result is no longer an upright rectangle that "re" could draw.
      path = [=, this] {
        point(m, x, y, "m");
        point(m, x + w, y, "l");
        point(m, x + w, y + h, "l");
        point(m, x, y + h, "l");
        out_ += "h\n";
      };
    } else if (is("path")) {
      const auto d = attr("d");
      if (!d) return;
      path = [=, this] { path_data(*d, m); };
    } else if (is("circle") || is("ellipse")) {
      const bool circle = is("circle");
      const float cx = length("cx"), cy = length("cy");
      const float rx = circle ? length("r") : length("rx");
      const float ry = circle ? rx : length("ry");
      if (!(rx > 0 && ry > 0)) return;
      path = [=, this] { ellipse(cx, cy, rx, ry, m); };
    } else if (is("polygon") || is("polyline")) {
      const bool closed = is("polygon");
      // An open polyline is stroked by default, a polygon is filled.
      if (!closed) {
        fill = svg::parse_paint(attr("fill"), svg::NoPaint{});
        stroke = svg::parse_paint(attr("stroke"), svg::CurrentColor{});
      }
      const auto points = attr("points");
      std::vector<float> n = points ? svg::parse_number_list(*points) : std::vector<float>{};
      // Fewer than two points draw nothing. An odd number left at the end is ignored by the loop
      // below.
      if (n.size() < 4) return;
      path = [=, this] {
        for (std::size_t i = 0; i + 1 < n.size(); i += 2) point(m, n[i], n[i + 1], i ? "l" : "m");
        if (closed) out_ += "h\n";
      };
    } else {
      return;  // not drawn; the scan continues inside it
    }
    const bool fills = !std::holds_alternative<svg::NoPaint>(fill);
    const bool strokes = !std::holds_alternative<svg::NoPaint>(stroke);
    if (!fills && !strokes) return;
    set_paint_colors(fill, stroke, stroke_width);
    path();
    paint_path(fills, strokes, even_odd);
    ++painted_;
  }

  void set_paint_colors(const SvgPaint& fill, const SvgPaint& stroke, float stroke_width) {
    paint(fill, "k", "cs", "scn");
    paint(stroke, "K", "CS", "SCN");
    // The width follows the fitting scale but not the shape's transform, and has a lower limit:
    // width 1 at scale 0.1 is written as 0.25, not 0.1.
    if (!std::holds_alternative<svg::NoPaint>(stroke))
      op(out_, {std::max(stroke_width * scale_, 0.25f)}, "w");
  }

  // Explicit RGB is converted to CMYK for the output condition; CurrentColor means the colour
  // passed in for the ornament. The three operator names select between the fill and the stroke
  // forms.
  void paint(const SvgPaint& p, const char* cmyk_op, const char* space_op, const char* tint_op) {
    if (std::holds_alternative<svg::NoPaint>(p)) return;
    if (const auto* rgb = std::get_if<svg::RgbPaint>(&p)) {
      cmyk(rgb_to_cmyk(rgb->r, rgb->g, rgb->b, condition_), cmyk_op);
      return;
    }
    if (const auto* spot = std::get_if<core::Spot>(&color_)) {
      // A spot ink prints as a separation only if it is already in the table; otherwise it falls
      // through to its CMYK conversion.
      if (const auto it = spots_.find(spot->name); it != spots_.end()) {
        append_name(out_, it->second.resource_name);
        out_ += ' ';
        // The colour space has to be selected before the tint, which is read in the current space.
        op(out_, {}, space_op);
        op(out_, {clamp_unit(spot->tint)}, tint_op);
        return;
      }
    }
    cmyk(color_to_cmyk(color_, condition_), cmyk_op);
  }

  void cmyk(const Cmyk& c, const char* name) { op(out_, {c.c, c.m, c.y, c.k}, name); }

  void paint_path(bool fills, bool strokes, bool even_odd) {
    if (fills && strokes)
      out_ += even_odd ? "B*\n" : "B\n";
    else if (fills)
      out_ += even_odd ? "f*\n" : "f\n";
    else if (strokes)
      out_ += "S\n";
  }

  struct PagePoint {
    float x, y;
  };

  // Applies the transform in SVG units first, then fits the result into the box. SVG's y runs down
  // and PDF's runs up, hence the subtraction: with box_y_ 100, box_h_ 50, scale_ 1 and no offsets,
  // Y = 0 lands at 150 and Y = 50 at 100.
  PagePoint map(const AffineTransform& m, float u, float v) const {
    const float X = m.a * u + m.c * v + m.e;
    const float Y = m.b * u + m.d * v + m.f;
    return {box_x_ + dx_ + scale_ * (X - view_.x), box_y_ + box_h_ - dy_ - scale_ * (Y - view_.y)};
  }

  void point(const AffineTransform& m, float u, float v, const char* name) {
    const PagePoint p = map(m, u, v);
    op(out_, {p.x, p.y}, name);
  }

  // Affine maps keep Bezier curves intact, so mapping the control points is enough.
  void curve(const AffineTransform& m, float x1, float y1, float x2, float y2, float x, float y) {
    const PagePoint a = map(m, x1, y1), b = map(m, x2, y2), e = map(m, x, y);
    op(out_, {a.x, a.y, b.x, b.y, e.x, e.y}, "c");
  }

  // Four cubic quarters, starting and ending at the rightmost point. k sets the control points as
  // a share of the radius: with radius 10 they lie 5.52 from the axis.
  void ellipse(float cx, float cy, float rx, float ry, const AffineTransform& m) {
    constexpr float k = 0.5522848f;
    point(m, cx + rx, cy, "m");
    curve(m, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    curve(m, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    curve(m, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    curve(m, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    out_ += "h\n";
  }

  void path_data(std::string_view d, const AffineTransform& m) {
    svg::PathSink sink;
    sink.move_to = [&](float x, float y) { point(m, x, y, "m"); };
    sink.line_to = [&](float x, float y) { point(m, x, y, "l"); };
    sink.curve_to = [&](float x1, float y1, float x2, float y2, float x, float y) {
      curve(m, x1, y1, x2, y2, x, y);
    };
    sink.close = [&] { out_ += "h\n"; };
    svg::walk_path_data(d, sink);
  }

  float box_x_, box_y_, box_h_;
  // The colour, the spot table and the content string are held by reference and have to outlive
  // the painter.
  const core::Color& color_;
  OutputCondition condition_;
  const SpotColorTable& spots_;
  std::string& out_;
  ViewBox view_;
  float scale_ = 1, dx_ = 0, dy_ = 0;
  std::vector<AffineTransform> stack_;  // never empty
  std::size_t painted_ = 0;
};

}  // namespace

std::size_t draw_svg_ornament(std::string_view markup, float x, float y, float width, float height,
                              const core::Color& color, OutputCondition condition,
                              const SpotColorTable& spots, std::string& content) {
  OrnamentPainter painter(markup, x, y, width, height, color, condition, spots, content);
  return painter.run(markup);
}

}  // namespace vmr::pdf
