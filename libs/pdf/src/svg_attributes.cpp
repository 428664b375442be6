/*
 * Turns the raw text of SVG attributes into floats, paints and affine matrices. find_attribute
 * cuts one value out of a tag's text, and the parsers built on parse_f32 read numbers from such
 * values, so that function alone decides what counts as a number. Nothing is kept between calls.
 * The results that are string views point at text the caller has to keep alive.
 */
#include "svg_attributes.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "vmr/base/white_space.hpp"

namespace vmr::pdf::svg {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// A number of the list syntax at `at`: sign, digits with one point, exponent.
std::size_t number_end(std::string_view t, std::size_t at) {
  std::size_t i = at;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // A second point ends the number, so "1.5.5" is read as 1.5 and then .5.
  bool point = false;
  while (i < t.size() && (is_digit(t[i]) || (t[i] == '.' && !point))) {
    if (t[i] == '.') point = true;
    ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  return i;
}

}  // namespace

// The matrix product p times t. With p a scale by 2 and t a move by 10 in x, e becomes 2 * 10 + 0
// = 20: the move is scaled too.
AffineTransform compose(const AffineTransform& p, const AffineTransform& t) {
  return {p.a * t.a + p.c * t.b, p.b * t.a + p.d * t.b,       p.a * t.c + p.c * t.d,
          p.b * t.c + p.d * t.d, p.a * t.e + p.c * t.f + p.e, p.b * t.e + p.d * t.f + p.f};
}

std::optional<float> parse_f32(std::string_view text) {
  // from_chars takes a leading minus but no plus, so one plus is removed first.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.starts_with('+')) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up, so "12px" is refused. Text that is no number at all leaves
  // here too, since from_chars then stops at its start.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large is unreadable; too small is zero.
    double wide = 0;
    // from_chars reports overflow and underflow with the same code, so a double tells them apart:
    // 1e-50 is below 1 and becomes zero, 1e50 is refused. Where the double is out of range too, as
    // with 1e-400, the sign of the exponent decides.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), wide);
    const bool tiny = r.ec == std::errc{} ? std::fabs(wide) < 1.0
                                          : text.find("e-") != std::string_view::npos ||
                                                text.find("E-") != std::string_view::npos;
    if (!tiny) return std::nullopt;
    return text.starts_with('-') ? -0.0f : 0.0f;
  }
  // from_chars also accepts "inf" and "nan"; neither may reach the coordinates.
  if (ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Folds A to Z only, without the locale; other bytes have to match exactly.
bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Walks the text one name and value at a time and returns the first match. A quoted value is
// stepped over whole, so a name that occurs inside another attribute's value is not found. An
// empty value is returned as an empty view, which callers can tell from the nullopt of an absent
// attribute.
std::optional<std::string_view> find_attribute(std::string_view t, std::string_view name) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  const auto skip_space = [&] {
    while (i < n && is_space(t[i])) ++i;
  };
  for (;;) {
    skip_space();
    if (i >= n) return std::nullopt;
    const std::size_t name_start = i;
    while (i < n && !is_space(t[i]) && t[i] != '=') ++i;
    const std::string_view key = t.substr(name_start, i - name_start);
    skip_space();
    if (i >= n) return std::nullopt;
    if (t[i] != '=') {
      ++i;  // the following token is skipped too
      while (i < n && !is_space(t[i])) ++i;
      continue;
    }
    ++i;
    skip_space();
    std::string_view value;
    if (i < n && (t[i] == '"' || t[i] == '\'')) {
      const char quote = t[i++];
      const std::size_t close = t.find(quote, i);
      // Without a closing quote the value runs to the end of the text.
      const std::size_t end = close == std::string_view::npos ? n : close;
      value = t.substr(i, end - i);
      i = close == std::string_view::npos ? n : close + 1;
    } else {
      const std::size_t start = i;
      while (i < n && !is_space(t[i])) ++i;
      value = t.substr(start, i - start);
    }
    if (equals_ascii_ci(key, name)) return utf8::trim_white_space(value);
  }
}

// The fallback serves both an absent attribute and one that cannot be read, such as "50%". The
// units are cut off without conversion: "12pt" and "12px" both give 12.
float parse_length_attribute(std::string_view attributes, std::string_view name, float fallback) {
  auto value = find_attribute(attributes, name);
  if (!value) return fallback;
  std::string_view v = *value;
  while (v.ends_with("px")) v.remove_suffix(2);
  while (v.ends_with("pt")) v.remove_suffix(2);
  return parse_f32(v).value_or(fallback);
}

// A sign or a point can start a number without a separator before it: "10-5" gives 10 and -5.
// Unreadable numbers are left out, so the caller has to check the count.
std::vector<float> parse_number_list(std::string_view t) {
  std::vector<float> out;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '+' || c == '-' || c == '.' || is_digit(c)) {
      const std::size_t end = number_end(t, i);
      if (const auto v = parse_f32(t.substr(i, end - i))) out.push_back(*v);
      i = end > i ? end : i + 1;
    } else {
      ++i;  // separators and anything else
    }
  }
  return out;
}

// Each function is multiplied on the right, so the last one written acts on a point first:
// "translate(10) scale(2)" takes x = 3 to 2 * 3 + 10 = 16.
AffineTransform parse_transform(std::optional<std::string_view> text) {
  AffineTransform m;
  if (!text) return m;
  std::string_view rest = *text;
  for (;;) {
    const std::size_t open = rest.find('(');
    if (open == std::string_view::npos) break;
    const std::size_t close = rest.find(')', open);
    if (close == std::string_view::npos) break;
    const std::string_view name = utf8::trim_white_space(rest.substr(0, open));
    const std::string_view args = rest.substr(open + 1, close - open - 1);
    std::vector<float> n;
    std::size_t i = 0;
    while (i < args.size()) {
      if (is_space(args[i]) || args[i] == ',') {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < args.size() && !is_space(args[i]) && args[i] != ',') ++i;
      if (const auto v = parse_f32(args.substr(start, i - start))) n.push_back(*v);
    }
    // Starts as the identity, so a function with another name or too few numbers changes nothing.
    AffineTransform t;
    if (equals_ascii_ci(name, "matrix") && n.size() >= 6) {
      t = {n[0], n[1], n[2], n[3], n[4], n[5]};
    } else if (equals_ascii_ci(name, "scale") && !n.empty()) {
      t.a = n[0];
      // One scale factor serves both axes, while a single translate value moves x only.
      t.d = n.size() > 1 ? n[1] : n[0];
    } else if (equals_ascii_ci(name, "translate") && !n.empty()) {
      t.e = n[0];
      t.f = n.size() > 1 ? n[1] : 0.0f;
    }
    m = compose(m, t);
    rest = utf8::trim_white_space(rest.substr(close + 1));
  }
  return m;
}

// The fallback is for an absent attribute only. A value that is present but not understood becomes
// CurrentColor.
SvgPaint parse_paint(std::optional<std::string_view> value, SvgPaint fallback) {
  if (!value) return fallback;
  const std::string_view v = utf8::trim_white_space(*value);
  if (equals_ascii_ci(v, "none") || equals_ascii_ci(v, "transparent")) return NoPaint{};
  if (v.empty() || equals_ascii_ci(v, "inherit") || equals_ascii_ci(v, "currentColor"))
    return CurrentColor{};
  if (equals_ascii_ci(v, "black")) return RgbPaint{0, 0, 0};
  // In the short form each digit stands for itself doubled, hence the factor 17: in "#f80" the 8
  // is 8 * 17 = 136, or 0.533.
  if (v.starts_with('#') && (v.size() == 4 || v.size() == 7)) {
    int digits[6];
    bool ok = true;
    for (std::size_t i = 1; i < v.size(); ++i) {
      digits[i - 1] = hex_value(v[i]);
      ok = ok && digits[i - 1] >= 0;
    }
    if (ok && v.size() == 4)
      return RgbPaint{static_cast<float>(digits[0] * 17) / 255.0f,
                      static_cast<float>(digits[1] * 17) / 255.0f,
                      static_cast<float>(digits[2] * 17) / 255.0f};
    if (ok)
      return RgbPaint{static_cast<float>(digits[0] * 16 + digits[1]) / 255.0f,
                      static_cast<float>(digits[2] * 16 + digits[3]) / 255.0f,
                      static_cast<float>(digits[4] * 16 + digits[5]) / 255.0f};
  }
  return CurrentColor{};
}

}  // namespace vmr::pdf::svg
