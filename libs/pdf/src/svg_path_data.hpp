#pragma once
// The "d" attribute of an SVG path as move, line, cubic and close steps.
// Quadratic curves become cubics; arcs become straight lines.
#include <functional>
#include <string_view>

namespace vmr::pdf::svg {

struct PathSink {
  std::function<void(float x, float y)> move_to;
  std::function<void(float x, float y)> line_to;
  std::function<void(float x1, float y1, float x2, float y2, float x, float y)> curve_to;
  std::function<void()> close;
};

void walk_path_data(std::string_view d, const PathSink& sink);

}  // namespace vmr::pdf::svg
