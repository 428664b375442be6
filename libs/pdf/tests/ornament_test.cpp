/*
 * Drives the ornament drawer from SVG markup to PDF path operators and compares the text it
 * appends, operator by operator where the numbers are simple. The drawing tests mostly go through
 * a helper that fixes the target box, the output condition and the colour, so that expected
 * coordinates can be worked out by hand. Others call the drawer directly to test how a view box is
 * scaled and centred in a box of another shape. The last two tests leave drawing aside: one covers
 * where an ornament's markup is looked up, the other the small attribute parsers whose leniency
 * the drawing tests rely on.
 */
#include "vmr/pdf/ornament.hpp"

#include <gtest/gtest.h>

#include "svg_attributes.hpp"
#include "vmr/pdf/color_conversion.hpp"
#include "vmr/pdf/object_writer.hpp"

namespace vmr::pdf {
namespace {

// Pure K shows up in the expected strings as "0 0 0 1 k" for fills and "0 0 0 1 K" for strokes.
const core::Color kBlack = core::DeviceCmyk{0, 0, 0, 1};

// Draws in a 100 x 100 box at the origin, so a view box of 0 0 100 100 maps
// (u, v) to (u, 100 - v).
std::string draw(std::string_view markup, const core::Color& color = kBlack,
                 const SpotColorTable& spots = {}, std::size_t* painted = nullptr) {
  std::string out;
  const std::size_t n =
      draw_svg_ornament(markup, 0, 0, 100, 100, color, OutputCondition::Fogra39, spots, out);
  if (painted) *painted = n;
  return out;
}

// A 100-unit view box in the 100 pt box gives scale 1 and no offset, so expected points differ
// from the markup by the y flip alone.
std::string svg100(std::string_view body) {
  return "<svg viewBox=\"0 0 100 100\">" + std::string(body) + "</svg>";
}

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // The search resumes one character after a match, not past its end, so matches that share a
  // newline are both counted.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Ornament, EveryBuiltInDrawingBecomesPaths) {
  struct Case {
    const char* id;
    // In these drawings a shape is either filled or stroked, not both, so fills and strokes add up
    // to shapes: 2 + 1 = 3 for floral_parasha.
    std::size_t shapes, fills, strokes, curves;
  };
  const Case cases[] = {
      {"crown_torah", 5, 5, 0, 12},
      {"menorah_divider", 3, 0, 3, 4},
      {"floral_parasha", 3, 2, 1, 12},
      {"star_tailpiece", 3, 1, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const OrnamentCatalogEntry* entry = find_builtin_ornament(c.id);
    ASSERT_NE(entry, nullptr);
    std::size_t painted = 0;
    const std::string out = draw(entry->markup, kBlack, {}, &painted);
    EXPECT_EQ(painted, c.shapes);
    EXPECT_TRUE(out.starts_with("q\n"));
    EXPECT_TRUE(out.ends_with("Q\n"));
    EXPECT_EQ(count(out, "\nf\n"), c.fills) << out;
    EXPECT_EQ(count(out, "\nS\n"), c.strokes) << out;
    EXPECT_EQ(count(out, " c\n"), c.curves) << out;
  }
  // Ids match by exact case.
  EXPECT_EQ(find_builtin_ornament("Crown_Torah"), nullptr);
  EXPECT_EQ(kOrnamentCatalog[3].hebrew_name, "חותם מגן דוד");
}

TEST(Ornament, FitsTheViewBoxIntoTheBoxCentred) {
  // Crown, 96 x 32 box at (10, 20): scale 0.8, no offsets; the base bar has
  // square corners.
  std::string out;
  draw_svg_ornament(find_builtin_ornament("crown_torah")->markup, 10, 20, 96, 32, kBlack,
                    OutputCondition::Fogra39, {}, out);
  // Width and height give the same scale, 96/120 = 32/40 = 0.8, so nothing is left over to centre.
  const float crown_scale = 96.0f / 120.0f;
  EXPECT_FLOAT_EQ(crown_scale, 32.0f / 40.0f);
  EXPECT_NE(out.find("q\n0 0 0 1 k\n" + real_text(10.0f + crown_scale * 18.0f) + " " +
                     real_text(20.0f + 32.0f - crown_scale * 32.0f) + " m\n"),
            std::string::npos)
      << out;
  // The bar runs from (20, 34) to (100, 37) in the view box: x = 10 + 0.8 * 20 = 26, and y = 20 +
  // 32 - 0.8 * 34 = 24.8, the box's top edge less the scaled depth.
  EXPECT_NE(out.find("26 24.8 m\n90 24.8 l\n90 22.4 l\n26 22.4 l\nh\nf\n"), std::string::npos)
      << out;
  // Star, 120 x 28 box: scale 28/60, centred with dx 46.
  out.clear();
  draw_svg_ornament(find_builtin_ornament("star_tailpiece")->markup, 0, 0, 120, 28, kBlack,
                    OutputCondition::Fogra39, {}, out);
  // Height is the tighter side. The drawing comes out 28 wide, which leaves (120 - 28) / 2 = 46 on
  // the left, and its first point (30, 6) lands at x = 46 + 14 = 60.
  const float s = 28.0f / 60.0f;
  EXPECT_NE(out.find(real_text(46 + s * 30) + " " + real_text(28 - s * 6) + " m\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(real_text(std::max(2 * s, 0.25f)) + " w\n"), std::string::npos);

  // Without a viewBox, width and height stand in for it: 200 x 50 scales by 0.5 to a height of 25,
  // is centred with 37.5 above it, and so starts at y = 62.5. A viewBox of three numbers does not
  // fall back to them, or its line would start there too. In the last case the view box's own
  // origin (10, 10) is subtracted first.
  const struct {
    const char* svg;
    const char* first_point;
  } boxes[] = {
      {R"(<svg width="200" height="50"><line x1="0" y1="0" x2="1" y2="1"/></svg>)", "0 62.5 m"},
      {R"(<svg viewBox="0 0 50" width="200" height="50"><line x1="0" y1="0" x2="1" y2="1"/></svg>)",
       "0 100 m"},
      {R"(<line x1="0" y1="0" x2="1" y2="1"/>)", "0 100 m"},
      {R"(<svg viewBox="10 10 50 50"><line x1="10" y1="10" x2="1" y2="1"/></svg>)", "0 100 m"},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.svg);
    EXPECT_NE(draw(b.svg).find(b.first_point), std::string::npos) << draw(b.svg);
  }
}

TEST(Ornament, ShapesPaintsAndGroups) {
  SpotColorTable spots;
  // Gold has a colour space in the table and is set by name with its tint; Silver is left out on
  // purpose, so its CMYK alternate is written instead.
  spots["Gold"] = SpotColorEntry{"CS_Spot1", 9, {0, 0.2f, 0.8f, 0}};
  const core::Color gold = core::Spot{"Gold", 0.5f, {0, 0.2f, 0.8f, 0}};
  const core::Color silver = core::Spot{"Silver", 1.0f, {0, 0, 0, 0.4f}};
  // Taken from the converter itself, so the hex colour case holds whatever numbers the output
  // condition gives for red.
  const Cmyk red = rgb_to_cmyk(1, 0, 0, OutputCondition::Fogra39);
  const std::string red_k = real_text(red.c) + " " + real_text(red.m) + " " + real_text(red.y) +
                            " " + real_text(red.k) + " k\n";
  struct Case {
    const char* name;
    std::string body;
    core::Color color;
    std::string expected;  // the operators between q and Q
  };
  // With no paint attributes, rect, polygon and path are filled while line and polyline are
  // stroked. The relative path case also pins the current point after z: it returns to the
  // subpath's start (1, 1), so "l1 0" ends at (2, 1), written "2 99 l".
  const std::vector<Case> cases = {
      {"rect filled by default", R"(<rect x="1" y="2" width="3" height="4"/>)", kBlack,
       "0 0 0 1 k\n1 98 m\n4 98 l\n4 94 l\n1 94 l\nh\nf\n"},
      {"group fill is not inherited, its transform is",
       R"~(<g fill="none" transform="translate(10 0)"><rect x="0" y="0" width="1" height="1"/></g>)~",
       kBlack, "0 0 0 1 k\n10 100 m\n11 100 l\n11 99 l\n10 99 l\nh\nf\n"},
      {"closing g without a group", R"(</g><line x1="1" y1="1" x2="2" y2="2"/>)", kBlack,
       "0 0 0 1 K\n1 w\n1 99 m\n2 98 l\nS\n"},
      {"line stroked in the current colour",
       R"(<line x1="0" y1="0" x2="5" y2="0" stroke-width="2px"/>)", kBlack,
       "0 0 0 1 K\n2 w\n0 100 m\n5 100 l\nS\n"},
      {"red is the current colour", R"(<rect width="1" height="1" fill="red"/>)", kBlack,
       "0 0 0 1 k\n0 100 m\n1 100 l\n1 99 l\n0 99 l\nh\nf\n"},
      {"#f00 is red", R"(<rect width="1" height="1" fill="#f00"/>)", kBlack,
       red_k + "0 100 m\n1 100 l\n1 99 l\n0 99 l\nh\nf\n"},
      {"spot ink of the table",
       R"(<rect width="1" height="1" stroke="currentColor" fill-rule="EvenOdd"/>)", gold,
       "/CS_Spot1 cs\n0.5 scn\n/CS_Spot1 CS\n0.5 SCN\n1 w\n0 100 m\n1 100 l\n1 99 l\n0 99 "
       "l\nh\nB*\n"},
      {"spot ink not in the table", R"(<rect width="1" height="1"/>)", silver,
       "0 0 0 0.4 k\n0 100 m\n1 100 l\n1 99 l\n0 99 l\nh\nf\n"},
      {"no paint writes nothing",
       R"(<rect width="1" height="1" fill="none"/><polyline points="0 0 1 1" stroke="none"/>)",
       kBlack, ""},
      {"polyline open, polygon closed, odd number dropped",
       R"(<polyline points="0,0 1,1 2"/><polygon points="0 0 1 0 1 1" fill="black"/>)", kBlack,
       "0 0 0 1 K\n1 w\n0 100 m\n1 99 l\nS\n0 0 0 1 k\n0 100 m\n1 100 l\n1 99 l\nh\nf\n"},
      {"zero-sized shapes are not drawn",
       R"(<rect width="0" height="5"/><circle r="0"/><ellipse rx="1"/><polygon points="1 2"/><path/>)",
       kBlack, ""},
      {"shapes inside unknown elements are drawn",
       R"(<defs><text>hi</text><!-- <rect> --><rect width="1" height="1"/></defs>)", kBlack,
       "0 0 0 1 k\n0 100 m\n1 100 l\n1 99 l\n0 99 l\nh\nf\n"},
      {"path data: repeated pairs after M are lines", R"(<path d="M10 10 20 20 30 10"/>)", kBlack,
       "0 0 0 1 k\n10 90 m\n20 80 l\n30 90 l\nf\n"},
      {"path data: an incomplete command ends the path", R"(<path d="M 10"/>)", kBlack,
       "0 0 0 1 k\nf\n"},
      {"path data: relative moves, H, V and close",
       R"(<path d="m1 1 h2 v2 H1 z l1 0" fill="none" stroke="#000"/>)", kBlack,
       "0 0 0 1 K\n1 w\n1 99 m\n3 99 l\n3 97 l\n1 97 l\nh\n2 99 l\nS\n"},
      {"path data: an arc is its chord", R"(<path d="M0 0 A 5 5 0 0 1 20 20"/>)", kBlack,
       "0 0 0 1 k\n0 100 m\n20 80 l\nf\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole output is compared, so a stray or repeated operator fails the case as surely as a
    // missing one.
    EXPECT_EQ(draw(svg100(c.body), c.color, spots), "q\n" + c.expected + "Q\n");
  }
}

TEST(Ornament, CurvesOfPathData) {
  // Q becomes a cubic with two-thirds control points; T reflects it.
  const std::string q = draw(svg100(R"(<path d="M0 0 Q30 0 30 30 T60 60"/>)"));
  EXPECT_NE(q.find("0 100 m\n" + real_text(0.6666667f * 30) + " 100 30 " +
                   real_text(100 - (30 + 0.6666667f * -30)) + " 30 70 c\n"),
            std::string::npos)
      << q;
  EXPECT_EQ(count(q, " c\n"), 2u);
  // S reflects the last cubic control point only after C or S.
  const std::string s =
      draw(svg100(R"(<path d="M0 0 C0 10 10 10 10 0 S20 -10 20 0 L0 0 S5 5 6 6"/>)"));
  // The last control point (10, 10) mirrored about the current point (10, 0) is (10, -10), which
  // the flip turns into 10 110.
  EXPECT_NE(s.find("10 110 20 110 20 100 c\n"), std::string::npos) << s;
  // After L there is nothing to reflect, so the first control point is the current point (0, 0).
  EXPECT_NE(s.find("0 100 l\n0 100 5 95 6 94 c\n"), std::string::npos) << s;
}

TEST(Ornament, StrokeWidthHasAFloor) {
  std::string out;
  // The scale is 100/200, so the width would be 0.1 * 0.5 = 0.05 and is raised to 0.25.
  // Coordinates missing from the line count as 0.
  draw_svg_ornament(R"(<svg viewBox="0 0 200 200"><line x2="1" stroke-width="0.1"/></svg>)", 0, 0,
                    100, 100, kBlack, OutputCondition::Fogra39, {}, out);
  EXPECT_NE(out.find("\n0.25 w\n"), std::string::npos) << out;
}

TEST(Ornament, HostileMarkupNeverFails) {
  std::string deep;
  // Deep enough to exhaust the stack if groups were handled by recursion, while the combined scale
  // stays finite at about 148.
  for (int i = 0; i < 50000; ++i) deep += "<g transform=\"scale(1.0001)\">";
  deep += "<rect width=\"1\" height=\"1\"/>";
  std::string bytes;
  // 131 is odd, so the products run through all 256 byte values before repeating, 16 times over.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131) % 256);
  // Some numbers here exceed the range of a float outright; others, such as 1e38, fit but can
  // overflow once scaled or added.
  const std::vector<std::string> inputs = {
      deep,
      R"(<svg viewBox="1e39 0 1e999999 -5"><rect width="1e38" height="99999999999999999999999999999999999999999"/>)",
      R"(<path d="M1e30 1e30 C1e38 1e38 -1e38 3e38 1e38 1e38 Z">)",
      "<rect x='1",
      "<svg viewBox=\"0 0 10 10\"><path d=\"M1 1 L",
      "<<<>>><//g><g/><g><g",
      bytes,
      "",
  };
  for (const std::string& markup : inputs) {
    const std::string out = draw(markup);
    EXPECT_TRUE(out.starts_with("q\n"));
    EXPECT_TRUE(out.ends_with("Q\n"));
    // PDF has no notation for NaN or infinity, so either word in the content would make the stream
    // invalid.
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(out.find("inf"), std::string::npos);
  }
}

TEST(OrnamentMarkup, AssetsFirstThenTheCatalogue) {
  const auto bytes = [](std::string_view s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  AssetMap assets{{"ornaments/leaf.svg", bytes("<leaf/>")}, {"exact", bytes("<exact/>")}};
  struct Case {
    std::string id;
    std::optional<std::string> path;
    std::optional<std::string> markup;
  };
  const std::string crown(find_builtin_ornament("crown_torah")->markup);
  // The first two paths lose their leading slashes and "assets" parts before matching the key; the
  // bare "leaf.svg" is found under "ornaments/". Where no asset matches, the id decides.
  const std::vector<Case> cases = {
      {"x", "/assets/ornaments/leaf.svg", "<leaf/>"},
      {"x", "//assets/assets/ornaments/leaf.svg", "<leaf/>"},
      {"x", "leaf.svg", "<leaf/>"},
      {"x", "exact", "<exact/>"},
      {"crown_torah", "missing.svg", crown},
      {"crown_torah", std::nullopt, crown},
      {"nothing", "missing.svg", std::nullopt},
  };
  for (const Case& c : cases) {
    typeset::OrnamentPlacement p;
    p.ornament_id = c.id;
    p.asset_path = c.path;
    EXPECT_EQ(resolve_ornament_markup(p, assets), c.markup) << c.path.value_or("-");
  }
  typeset::OrnamentPlacement p;
  p.ornament_id = "nothing";
  p.asset_path = "exact";
  // The same path found an asset above, but with an empty map and an unknown id there is no markup
  // at all.
  EXPECT_EQ(resolve_ornament_markup(p, {}), std::nullopt);
}

TEST(SvgAttributes, ValuesOfTheSubset) {
  using namespace svg;
  // Names match in any case, spaces may surround the equals sign, and values may be in either
  // quote or none. The stray tokens before stroke must not hide it.
  const std::string_view attrs = R"(a b="1" Fill = 'x y' w=3 broken "q" stroke="#0F0)";
  EXPECT_EQ(find_attribute(attrs, "b"), std::nullopt);  // skipped with the token after "a"
  EXPECT_EQ(find_attribute(attrs, "fill"), "x y");
  EXPECT_EQ(find_attribute(attrs, "w"), "3");
  EXPECT_EQ(find_attribute(attrs, "stroke"), "#0F0");
  EXPECT_EQ(find_attribute(attrs, "q"), std::nullopt);

  // Units px and pt are dropped without conversion, even when repeated; an unknown unit or a
  // number beyond float range gives the fallback, here 7.
  EXPECT_EQ(parse_length_attribute(R"(w="12pxpx" h="3pt" d="4em" e="1e99")", "w", 7), 12);
  EXPECT_EQ(parse_length_attribute(R"(h="3pt")", "h", 7), 3);
  EXPECT_EQ(parse_length_attribute(R"(d="4em")", "d", 7), 7);
  EXPECT_EQ(parse_length_attribute(R"(e="1e99")", "e", 7), 7);
  EXPECT_EQ(parse_length_attribute("", "x", 7), 7);

  // A second decimal point starts a new number, as a minus sign does in the next case.
  EXPECT_EQ(parse_number_list("1.5.3"), (std::vector<float>{1.5f, 0.3f}));
  EXPECT_EQ(parse_number_list("10-5"), (std::vector<float>{10, -5}));
  // Words are skipped, a number too small for a float stays in the list as 0, and one too large is
  // dropped.
  EXPECT_EQ(parse_number_list(" 1,2e1 x +3 1e-60 1e60"), (std::vector<float>{1, 20, 3, 0}));

  // A comma between transforms ends the list, so the scale after it is ignored. With a space both
  // apply, the rightmost to the point first: x becomes 2x + 10, not 2(x + 10).
  const std::pair<const char*, AffineTransform> transforms[] = {
      {"translate(10,0), scale(2)", {1, 0, 0, 1, 10, 0}},
      {"translate(10) scale(2)", {2, 0, 0, 2, 10, 0}},
      {"scale(2 3)", {2, 0, 0, 3, 0, 0}},
      {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
      {"matrix(1 2 3) rotate(45) skewX(3)", {}},
      {"translate(5", {}},
  };
  for (const auto& [text, m] : transforms) EXPECT_EQ(parse_transform(text), m) << text;
  EXPECT_EQ(parse_transform(std::nullopt), AffineTransform{});

  const std::pair<const char*, SvgPaint> paints[] = {
      {"none", NoPaint{}},
      {" Transparent ", NoPaint{}},
      {"", CurrentColor{}},
      {"inherit", CurrentColor{}},
      {"CURRENTCOLOR", CurrentColor{}},
      {"red", CurrentColor{}},
      {"#12", CurrentColor{}},
      {"#ggg", CurrentColor{}},
      {"black", RgbPaint{0, 0, 0}},
      {"#f80", RgbPaint{1, 136 / 255.0f, 0}},
      {"#0080FF", RgbPaint{0, 128 / 255.0f, 1}},
  };
  // The fallback is NoPaint, yet unreadable values give CurrentColor: the fallback serves a
  // missing attribute, not a bad one. Three-digit hex doubles its digits, so 8 becomes 0x88 = 136.
  for (const auto& [text, paint] : paints) EXPECT_EQ(parse_paint(text, NoPaint{}), paint) << text;
  EXPECT_EQ(parse_paint(std::nullopt, CurrentColor{}), SvgPaint{CurrentColor{}});
}

}  // namespace
}  // namespace vmr::pdf
