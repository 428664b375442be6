/*
 * Replays SVG path data as absolute drawing steps on a PathSink. The text is first split into
 * command and number tokens, then walked once while the current point, the subpath start and the
 * last control point are tracked. These turn relative coordinates and the shorthand curves into
 * full ones, so the sink needs no state of its own. Steps reach the sink as they are read, and
 * those sent before a broken end remain.
 */
#include "svg_path_data.hpp"

#include <cstddef>
#include <vector>

#include "svg_attributes.hpp"

namespace vmr::pdf::svg {
namespace {

struct Token {
  char command = 0;  // 0: a number
  float value = 0;
};

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Every letter but e and E becomes a command, whether or not the walk knows it. Those two are kept
// for exponents and skipped when they stand alone.
std::vector<Token> tokenize(std::string_view d) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = d.size();
  while (i < n) {
    const char c = d[i];
    if (is_letter(c) && c != 'e' && c != 'E') {
      out.push_back({c, 0});
      ++i;
      continue;
    }
    if (c != '+' && c != '-' && c != '.' && !is_digit(c)) {
      ++i;  // separators and anything else
      continue;
    }
    const std::size_t start = i;
    if (c == '+' || c == '-') ++i;
    bool point = false;
    while (i < n && (is_digit(d[i]) || (d[i] == '.' && !point))) {
      if (d[i] == '.') point = true;
      ++i;
    }
    // Needs a character after the e, because the sign test below reads it. In "1e" at the end of
    // the text the number is 1 and the e is skipped.
    if (i > start && i + 1 < n && (d[i] == 'e' || d[i] == 'E')) {
      ++i;
      if (d[i] == '+' || d[i] == '-') ++i;
      while (i < n && is_digit(d[i])) ++i;
    }
    if (i == start) ++i;
    // A sign or point without digits is no number and yields no token.
    if (const auto v = parse_f32(d.substr(start, i - start))) out.push_back({0, *v});
  }
  return out;
}

// How many numbers one step of the command takes: 0 for closing, -1 for an unknown letter. The
// largest, 7, is the size of the argument array in walk_path_data.
int arity(char upper) {
  switch (upper) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'C':
      return 6;
    case 'S':
    case 'Q':
      return 4;
    case 'A':
      return 7;
    case 'Z':
      return 0;
    default:
      return -1;
  }
}

char to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr float kTwoThirds = 0.6666667f;

}  // namespace

void walk_path_data(std::string_view d, const PathSink& sink) {
  const std::vector<Token> tokens = tokenize(d);
  std::size_t i = 0;
  while (i < tokens.size() && tokens[i].command == 0) ++i;  // numbers before any command

  float cx = 0, cy = 0, sx = 0, sy = 0;  // current point, subpath start
  float ctrl_x = 0, ctrl_y = 0;          // remembered control point
  // These tell which kind of curve the remembered control point belongs to: S mirrors it only
  // after C or S, T only after Q or T.
  bool after_cubic = false, after_quad = false;

  // Raises a quadratic curve to a cubic by placing each control point two thirds of the way from
  // an end to qx, qy. From x = 0 to 6 with control 3 they are 2 and 4. The sink call has to come
  // first, as it still needs the old current point.
  const auto quad = [&](float qx, float qy, float x, float y) {
    sink.curve_to(cx + kTwoThirds * (qx - cx), cy + kTwoThirds * (qy - cy),
                  x + kTwoThirds * (qx - x), y + kTwoThirds * (qy - y), x, y);
    ctrl_x = qx;
    ctrl_y = qy;
    cx = x;
    cy = y;
  };

  while (i < tokens.size()) {
    char command = tokens[i++].command;
    const char upper = to_upper(command);
    const int count = arity(upper);
    if (count <= 0) {
      if (upper == 'Z') {
        sink.close();
        // Closing returns to the subpath start, so a relative command after "z" counts from there.
        cx = sx;
        cy = sy;
        after_cubic = after_quad = false;
      }
      while (i < tokens.size() && tokens[i].command == 0) ++i;  // numbers of nothing
      continue;
    }
    bool first = true;
    // Numbers left over after a full step repeat the command: "L 1 1 2 2" draws two lines. The
    // first pass runs regardless, so a command without numbers meets the check for incomplete
    // input.
    while (first || (i < tokens.size() && tokens[i].command == 0)) {
      first = false;
      float v[7];
      for (int k = 0; k < count; ++k) {
        if (i >= tokens.size() || tokens[i].command != 0) return;  // incomplete: the path ends
        v[k] = tokens[i++].value;
      }
      const bool relative = command >= 'a' && command <= 'z';
      // Taken before the current point moves, so all points of one relative curve count from that
      // curve's start.
      const float ox = relative ? cx : 0, oy = relative ? cy : 0;
      bool cubic = false, quadratic = false;
      switch (to_upper(command)) {
        case 'M':
          cx = sx = v[0] + ox;
          cy = sy = v[1] + oy;
          sink.move_to(cx, cy);
          // Further pairs after a move are lines: "M 0 0 5 5" moves to 0, 0 and draws to 5, 5.
          command = relative ? 'l' : 'L';
          break;
        case 'L':
          cx = v[0] + ox;
          cy = v[1] + oy;
          sink.line_to(cx, cy);
          break;
        case 'H':
          cx = v[0] + ox;
          sink.line_to(cx, cy);
          break;
        case 'V':
          cy = v[0] + oy;
          sink.line_to(cx, cy);
          break;
        case 'C':
          sink.curve_to(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy, v[4] + ox, v[5] + oy);
          ctrl_x = v[2] + ox;
          ctrl_y = v[3] + oy;
          cx = v[4] + ox;
          cy = v[5] + oy;
          cubic = true;
          break;
        case 'S': {
          // Mirrors the last control point through the current point for a smooth join: cx 10 and
          // ctrl_x 8 give 12. Without a preceding cubic the current point itself is used.
          const float x1 = after_cubic ? 2 * cx - ctrl_x : cx;
          const float y1 = after_cubic ? 2 * cy - ctrl_y : cy;
          sink.curve_to(x1, y1, v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
          ctrl_x = v[0] + ox;
          ctrl_y = v[1] + oy;
          cx = v[2] + ox;
          cy = v[3] + oy;
          cubic = true;
          break;
        }
        case 'Q':
          quad(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
          quadratic = true;
          break;
        case 'T': {
          // quad stores this derived control point, so a run of T steps keeps mirroring the one
          // before.
          const float qx = after_quad ? 2 * cx - ctrl_x : cx;
          const float qy = after_quad ? 2 * cy - ctrl_y : cy;
          quad(qx, qy, v[0] + ox, v[1] + oy);
          quadratic = true;
          break;
        }
        default:  // 'A': the arc is drawn as its chord
          // The radii, the rotation and the two flags are read to keep the count right, but only
          // the end point is used.
          cx = v[5] + ox;
          cy = v[6] + oy;
          sink.line_to(cx, cy);
          break;
      }
      // Set after every step, so a line or move between two curves breaks the smooth chain.
      after_cubic = cubic;
      after_quad = quadratic;
    }
  }
}

}  // namespace vmr::pdf::svg
