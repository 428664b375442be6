/*
 * Checks how a paragraph or a text span arrives at its final formatting: a style is looked up by
 * id in a list, and the settings the paragraph or span carries itself are laid over it. Paragraph
 * cases build their styles from the default body style, pass a node and a list to
 * resolve_paragraph_style, and compare single fields or the whole result. Span cases do the same
 * with character styles and also merge two formats directly. The rule throughout is that a set
 * value replaces the lower one whole and an unset one leaves it alone.
 */
#include "vmr/core/style_resolution.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vmr::core;

// Starts from the complete body style, so two results differ just in id, name and size; the size
// tells which style was picked. The name is copied from s.id because the parameter has been moved
// from by then.
ParagraphStyle named(std::string id, float size) {
  ParagraphStyle s = default_body_style();
  s.id = std::move(id);
  s.name = s.id;
  s.font_size_pt = size;
  return s;
}

// Sets two members and leaves the others at their defaults, so comparing with drop_cap(2) also
// catches a font family left over from another cap.
DropCapConfig drop_cap(std::size_t lines) {
  DropCapConfig cap;
  cap.enabled = true;
  cap.lines = lines;
  return cap;
}

// bold has three states: true, false and not set. False is a real setting, which a span resolves
// to weight 400.
CharacterStyle character_style(std::string id, std::string name, std::optional<bool> bold) {
  CharacterStyle s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.bold = bold;
  return s;
}

ParagraphNode paragraph(std::string style_id, std::vector<StylePatch> patches = {}) {
  ParagraphNode p;
  p.style_id = std::move(style_id);
  p.style_patches = std::move(patches);
  return p;
}

TEST(StyleResolution, DefaultBodyStyleHasItsFixedValues) {
  const ParagraphStyle s = default_body_style();
  EXPECT_EQ(s.id, "default-body");
  EXPECT_EQ(s.name, "\xD7\x92\xD7\x95\xD7\xA3 \xD7\x94\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98");
  EXPECT_EQ(s.font_family, "Frank Ruhl Libre");
  EXPECT_EQ(s.font_weight, 400);
  EXPECT_EQ(s.font_size_pt, 11.0f);
  EXPECT_EQ(s.line_height_pt, 14.5f);
  EXPECT_EQ(s.space_before_pt, 0.0f);
  EXPECT_EQ(s.space_after_pt, 2.0f);
  EXPECT_EQ(s.first_line_indent_pt + s.indent_start_pt + s.indent_end_pt, 0.0f);
  EXPECT_EQ(s.direction, std::nullopt);
  EXPECT_EQ(s.alignment, Alignment::Justified);
  EXPECT_EQ(s.ahalterm_stretch, AhaltermStretch::AutoVariable);
  EXPECT_EQ(s.color, Color(DeviceCmyk{0, 0, 0, 1}));
  EXPECT_FALSE(s.keep_with_next);
  EXPECT_EQ(s.orphan_control, 2);
  EXPECT_EQ(s.widow_control, 2);
  EXPECT_FALSE(s.force_odd_page);
  EXPECT_EQ(s.break_before, PageBreakMode::Auto);
  EXPECT_FALSE(s.drop_cap || s.optical_margin || s.last_line_constraint || s.opentype_features);
  EXPECT_EQ(s.column_span, ColumnSpan::SingleColumn);
}

TEST(StyleResolution, FindsTheFirstStyleOfTheIdOrFallsBackToTheBodyStyle) {
  // Two styles share an id, so 20 against 30 points shows that the first wins. The listed
  // "default-body" of 9 points is a decoy: an unknown id must give the built-in style, not this
  // one.
  const std::vector<ParagraphStyle> styles{named("title", 20), named("title", 30), named("default-body", 9)};
  EXPECT_EQ(resolve_paragraph_style(paragraph("title"), styles).font_size_pt, 20.0f);
  // Ids are compared with regard to case, so "Title" does not find "title".
  EXPECT_EQ(resolve_paragraph_style(paragraph("Title"), styles), default_body_style());
  EXPECT_EQ(resolve_paragraph_style(paragraph("missing"), {}), default_body_style());
  StylePatch bigger;
  bigger.font_size_pt = 13.0f;
  // Patches also apply on top of the fallback: 13 replaces the built-in 11.
  EXPECT_EQ(resolve_paragraph_style(paragraph("missing", {bigger}), styles).font_size_pt, 13.0f);
}

TEST(StyleResolution, AppliesPatchesInOrderAndReplacesWholeSettings) {
  StylePatch twelve, fourteen, centred, tracking, cap, no_features;
  twelve.font_size_pt = 12.0f;
  fourteen.font_size_pt = 14.0f;
  centred.alignment = Alignment::Center;
  tracking.tracking_em = 0.1f;
  cap.drop_cap = drop_cap(2);
  no_features.opentype_features = FeatureSettings{};

  ParagraphStyle base = named("body", 10);
  base.opentype_features = FeatureSettings{{"liga", 1}};
  base.drop_cap = drop_cap(4);
  base.drop_cap->font_family = "David Libre";
  const std::vector<ParagraphStyle> styles{base};

  // Both patches set the size, and the later one wins: 10, then 12, then 14.
  EXPECT_EQ(resolve_paragraph_style(paragraph("body", {twelve, fourteen}), styles).font_size_pt, 14.0f);

  ParagraphStyle expected = base;
  expected.alignment = Alignment::Center;
  EXPECT_EQ(resolve_paragraph_style(paragraph("body", {centred}), styles), expected);
  // A paragraph style is left as it was by a tracking patch, just as by the empty patch in the
  // next check.
  EXPECT_EQ(resolve_paragraph_style(paragraph("body", {tracking}), styles), base);
  EXPECT_EQ(resolve_paragraph_style(paragraph("body", {StylePatch{}}), styles), base);

  const ParagraphStyle capped = resolve_paragraph_style(paragraph("body", {cap, no_features}), styles);
  EXPECT_EQ(capped.drop_cap, drop_cap(2));  // not merged with the style's
  // An empty list that is set differs from one that is not: it replaces the "liga" setting, while
  // an unset list would have kept it.
  EXPECT_EQ(capped.opentype_features, FeatureSettings{});
  EXPECT_EQ(resolve_paragraph_style(paragraph("none", {cap}), styles).drop_cap, cap.drop_cap);

  StylePatch spot;
  spot.color = Spot{"Gold", 0.4f, {0, 0.2f, 0.7f, 0}};
  EXPECT_EQ(resolve_paragraph_style(paragraph("body", {spot}), styles).color, *spot.color);
}

TEST(StyleResolution, ResolvesSpanFormatsThroughCharacterStyles) {
  CharacterStyle strong = character_style("strong", "Strong", true);
  strong.italic = false;
  CharacterStyle light = character_style("light", "Light", false);
  light.font_family = "Noto";
  const CharacterStyle shadow = character_style("strong", "Shadowed", false);
  const std::vector<CharacterStyle> styles{strong, light, shadow};

  CharacterFormat names_light;
  names_light.character_style_id = "light";
  // The style's bold of false arrives as weight 400, and its font family is taken over because the
  // span sets none. What neither sets stays unset.
  const CharacterFormat from_light = resolve_character_format(names_light, styles);
  EXPECT_EQ(from_light.font_weight, 400);
  EXPECT_EQ(from_light.font_family, "Noto");
  EXPECT_EQ(from_light.character_style_id, "light");
  EXPECT_FALSE(from_light.underline || from_light.link_url || from_light.italic);

  CharacterFormat semibold;
  semibold.character_style_id = "strong";
  semibold.font_weight = 600;
  semibold.underline = true;
  const CharacterFormat from_strong = resolve_character_format(semibold, styles);
  EXPECT_EQ(from_strong.font_weight, 600);  // the span wins over its style
  EXPECT_EQ(from_strong.italic, false);     // first style of the id, not the shadow
  EXPECT_EQ(from_strong.underline, true);

  CharacterFormat unknown;
  unknown.character_style_id = "nowhere";
  unknown.italic = true;
  // An id that no style has is no error: the format comes back unchanged, the unknown id included.
  EXPECT_EQ(resolve_character_format(unknown, styles), unknown);

  CharacterFormat plain_base, overlay;
  plain_base.opentype_features = FeatureSettings{{"liga", 1}, {"kern", 1}};
  plain_base.font_size_pt = 9.0f;
  overlay.opentype_features = FeatureSettings{{"smcp", 1}};
  // The second argument wins where it sets something. Its one-entry feature list displaces both
  // "liga" and "kern", and the 9 points survive because it sets no size.
  const CharacterFormat merged = merge_character_formats(plain_base, overlay);
  EXPECT_EQ(merged.opentype_features, overlay.opentype_features);  // whole list, never combined
  EXPECT_EQ(merged.font_size_pt, 9.0f);
}

}  // namespace
