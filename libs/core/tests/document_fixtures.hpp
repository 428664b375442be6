/*
 * Builds documents from fixed values, with no clock, random source or shared state, so repeated
 * calls give equal results. Small builders return styles, formats, flows and anchors by value, and
 * full_document starts from minimal_document and assembles them into sections, outline, references
 * and tracker. The parts are tied together by hand through the numbers given to test_id and
 * through strings: paragraph 100, for example, is created in main_flow and named again by anchors,
 * outline and tracker. A changed number or id therefore has to be changed wherever it is repeated,
 * and a changed value alters the text written from the document.
 */
#pragma once
// Documents built in code for the writer's golden files: the smallest valid
// document, and one that uses every record and every variant form with content.
#include <cstdint>
#include <limits>
#include <string>

#include "vmr/core/document.hpp"

namespace vmr::core::fixtures {

// Ids with a fixed time part (2024-05-01) so their texts are stable.
inline Ulid test_id(std::uint64_t n) { return Ulid{0x018F2E0A4C000000ull | (n >> 32), 0x1000000000000000ull | n}; }

// Also the base of full_document, which overwrites title and author but keeps the id, direction,
// language and schema version set here.
inline DocumentRoot minimal_document() {
  DocumentRoot d;
  d.id = test_id(1);
  d.metadata.title = "Untitled";
  d.metadata.author = "";
  d.metadata.progression = Direction::Rtl;
  d.metadata.primary_language = "he";
  d.metadata.schema_version = "1.0";
  return d;
}

// Takes the bare number and applies test_id itself, so an anchor and its paragraph match when both
// use the same number.
inline TextAnchor anchor_at(std::uint64_t node, const char* key, AnchorBias bias) {
  return TextAnchor{test_id(node), key, bias};
}

// The custom text accompanies Kind::Custom in the calls below; the Chapter calls leave it empty.
inline HeadingLevel level(HeadingLevel::Kind kind, std::string custom = {}) { return HeadingLevel{kind, std::move(custom)}; }

inline ParagraphStyle full_paragraph_style() {
  ParagraphStyle s;
  s.id = "body";
  s.name = "גוף הטקסט";
  s.font_family = "Frank Ruhl Libre";
  s.font_weight = 400;
  // The nearest float to 12.3 becomes 12.300000190734863 when widened to double, so the digits
  // written reveal whether the number was formatted at float precision.
  s.font_size_pt = 12.3f;
  s.line_height_pt = 6.0f;
  s.space_before_pt = 1.0f / 3.0f;
  // This and the next two values lie at magnitudes where number formatters commonly change between
  // plain and exponent notation.
  s.space_after_pt = 1e13f;
  s.first_line_indent_pt = 1.5e-7f;
  s.indent_start_pt = 1e-6f;
  // Negative zero compares equal to 0.0f, so only the written sign can tell the two apart; a check
  // against zero would lose it.
  s.indent_end_pt = -0.0f;
  s.direction = Direction::Ltr;
  s.alignment = Alignment::Justified;
  s.ahalterm_stretch = AhaltermStretch::AutoVariable;
  s.color = Spot{"Pantone 871 C", 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}};
  s.keep_with_next = true;
  s.orphan_control = 2;
  s.widow_control = 255;
  s.force_odd_page = true;
  s.break_before = PageBreakMode::OddPage;
  DropCapConfig drop;
  drop.enabled = true;
  drop.lines = 4;
  drop.characters_count = 2;
  drop.whole_word = false;
  drop.font_family = "David Libre";
  drop.font_weight = 900;
  drop.margin_pt = 6.0f;
  drop.font_size_pt = 48.0f;
  s.drop_cap = drop;
  s.optical_margin = OpticalMarginConfig{false, 1.0f, true, false};
  s.last_line_constraint = LastLineConstraintConfig{12.5f, 0.25f, 3, true};
  // A feature with value 0 is still an entry of the set, which is not the same as leaving the tag
  // out.
  s.opentype_features = FeatureSettings{{"liga", 1}, {"ss01", 0}};
  s.column_span = ColumnSpan::SpanAllColumns;
  return s;
}

inline ParagraphStyle plain_paragraph_style() {
  ParagraphStyle s;
  s.id = "heading";
  s.name = "Heading";
  s.font_family = "Noto Serif Hebrew";
  s.font_weight = 700;
  // The two ends of the positive float range, about 3.4e38 here and about 1.4e-45, a subnormal, on
  // the next line.
  s.font_size_pt = std::numeric_limits<float>::max();
  s.line_height_pt = std::numeric_limits<float>::denorm_min();
  // Floats of this size are 8 apart, so the stored value is 123456792, not the number typed.
  s.space_before_pt = 123456789.0f;
  s.space_after_pt = 0.0f;
  s.first_line_indent_pt = 0.0f;
  s.alignment = Alignment::Center;
  s.ahalterm_stretch = AhaltermStretch::Off;
  s.color = Rgb{0.0f, 0.5f, 1.0f};
  s.orphan_control = 0;
  s.widow_control = 1;
  DropCapConfig drop;
  drop.enabled = false;
  s.drop_cap = drop;  // written without its absent font keys
  return s;
}

inline CharacterStyle full_character_style() {
  CharacterStyle s;
  // full_format and the divine-name rule refer to this style by its id, so the three strings have
  // to change together.
  s.id = "emph";
  s.name = "Emphasis";
  s.font_family = "Noto Rashi Hebrew";
  s.font_size_pt = 9.5f;
  s.font_scale = 0.8f;
  s.bold = true;
  s.italic = false;
  s.tracking_em = -0.02f;
  s.color = DeviceCmyk{0.0f, 1.0f, 1.0f, 0.2f};
  s.baseline_shift_pt = 2.0f;
  s.masoretic_variant = MasoreticVariant::Zeira;
  s.opentype_features = FeatureSettings{};
  return s;
}

inline CharacterFormat full_format() {
  CharacterFormat f;
  f.character_style_id = "emph";
  f.font_family = "Culmus";
  f.font_size_pt = 10.0f;
  f.font_scale = 1.25f;
  f.font_weight = 600;
  f.italic = true;
  f.underline = false;
  f.tracking_em = 0.05f;
  f.color = Rgb{1.0f, 0.0f, 0.0f};
  f.baseline_shift_pt = -1.5f;
  f.masoretic_variant = MasoreticVariant::Rabbatai;
  f.opentype_features = FeatureSettings{{"kern", 1}};
  f.link_url = "https://example.org/a?b=c&d=/e";
  return f;
}

// Used as the last of the four patches on the rich paragraph, after an empty one and two with a
// single field each. The drop cap sets only enabled, and the last-line constraint is a
// default-built record, so both also show what the defaults look like when written.
inline StylePatch full_patch() {
  StylePatch p;
  p.font_family = "Frank Ruhl Libre";
  p.font_size_pt = 14.0f;
  p.line_height_pt = 18.0f;
  p.alignment = Alignment::Left;
  p.tracking_em = 0.01f;
  p.color = DeviceCmyk{0.1f, 0.0f, 0.0f, 1.0f};
  p.font_weight = 500;
  p.space_before_pt = 3.0f;
  p.space_after_pt = 4.0f;
  p.first_line_indent_pt = 5.0f;
  p.indent_start_pt = 6.0f;
  p.indent_end_pt = 7.0f;
  p.direction = Direction::Rtl;
  DropCapConfig drop;
  drop.enabled = true;
  p.drop_cap = drop;
  p.optical_margin = OpticalMarginConfig{true, 0.5f, false, true};
  p.last_line_constraint = LastLineConstraintConfig{};
  p.opentype_features = FeatureSettings{{"dlig", 1}};
  p.force_odd_page = false;
  p.break_before = PageBreakMode::Page;
  p.column_span = ColumnSpan::SingleColumn;
  return p;
}

// The three paragraphs go from bare to fully loaded to locked. Their ids 100, 101 and 102 are what
// the anchors, cross-references and tracker point at, and push_back copies each one, so a field
// must be set before its push.
inline Flow main_flow() {
  Flow flow;
  flow.id = "main";
  flow.flow_type = FlowType::Main;

  ParagraphNode bare;
  bare.id = test_id(100);
  bare.index = "a0";
  bare.style_id = "body";
  bare.text = "בְּרֵאשִׁית";
  flow.paragraphs.push_back(bare);

  ParagraphNode rich;
  rich.id = test_id(101);
  rich.index = "a1";
  rich.style_id = "heading";
  // A tab, quotes, a backslash, a solidus, a control character and pointed,
  // cantillated Hebrew: only the first four kinds and the control are escaped.
  rich.text = "סימן\t\"א\" \\ a/b \x01 וַיֹּ֣אמֶר";
  StylePatch weight_only;
  weight_only.font_weight = 700;
  StylePatch break_only;
  break_only.break_before = PageBreakMode::Page;
  rich.style_patches = {StylePatch{}, weight_only, break_only, full_patch()};
  // The offsets fit characters, not UTF-8 bytes: the first word is characters 0 to 3, the tab is 4
  // and the quoted letter fills 5 to 7, while in bytes the first word alone takes 8. Editing the
  // start of the text means recounting them.
  rich.spans = {TextSpan{0, 4, CharacterFormat{}}, TextSpan{5, 8, full_format()}};
  rich.overrides = LayoutLockOverrides{};
  rich.heading_level = level(HeadingLevel::Kind::Custom, "Siman");
  // The custom scheme holds another scheme between its two strings, so the writer has to recurse;
  // the footnote apparatus goes one level deeper.
  rich.numbering_scheme = NumberingScheme::custom(
      "(", NumberingScheme::hebrew(NumberingScheme::Kind::HebrewGematria, GematriaStyle::PlainLetters), ")");
  rich.number_label = "א";
  // No caption here, and the ornament below has neither asset path nor colour; the locked
  // paragraph fills in all three, so both forms get written.
  rich.image = ImageAttachment{"assets/images/map.png", 200.0f, 150.5f, 2000, 1505, Alignment::Justified, {}};
  rich.ornament = OrnamentRef{"fleuron", {}, 24.0f, 12.0f, {}, OrnamentPosition::AfterParagraph};
  flow.paragraphs.push_back(rich);

  ParagraphNode locked;
  locked.id = test_id(102);
  locked.index = "a2";
  locked.style_id = "body";
  locked.text = "";
  // These values are matched to members by position. Neighbouring flags share a type, so
  // reordering the struct would still compile and silently move values to other members.
  locked.overrides = LayoutLockOverrides{true, true, true, true, PageBreakMode::EvenPage, {3, 7}, -1.5f, true};
  locked.heading_level = level(HeadingLevel::Kind::Chapter);
  locked.numbering_scheme = NumberingScheme::hebrew(NumberingScheme::Kind::TorahDafAmud,
                                                    GematriaStyle::StandardPunctuation);
  locked.image = ImageAttachment{"assets/images/plate.jpg", 300.0f, 400.0f, 3000, 4000, Alignment::Right,
                                 std::string("לוח א")};
  locked.ornament = OrnamentRef{"vignette", std::string("assets/ornaments/v.svg"), 100.0f, 20.0f,
                                Color{Rgb{0.2f, 0.2f, 0.2f}}, OrnamentPosition::SectionFooterVignette};
  flow.paragraphs.push_back(locked);
  return flow;
}

// The flow id rashi and paragraph 200 are repeated in section_anchors, and expansion_flow_id of
// the first section names the same flow.
inline Flow commentary_flow() {
  Flow flow;
  flow.id = "rashi";
  flow.flow_type = FlowType::CommentA;
  ParagraphNode p;
  p.id = test_id(200);
  p.index = "m";
  p.style_id = "rashi";
  p.text = "בראשית - אין המקרא הזה אומר";
  CharacterFormat dibbur;
  dibbur.character_style_id = "dibbur";
  dibbur.font_weight = 700;
  // The range covers the six letters of the opening word.
  p.spans = {TextSpan{0, 6, dibbur}};
  flow.paragraphs.push_back(p);
  flow.width_ratio = 0.33f;
  flow.placement_role = "inner";
  return flow;
}

// One relation is stored in several maps that nothing here keeps in step: anchor-1 belongs to
// paragraph 100, lists 200 and 201 as commentaries, and is named again by both in the reverse map.
// Keys are inserted in descending order, so ascending output cannot come from insertion order.
inline MultiFlowAnchorMap section_anchors() {
  MultiFlowAnchorMap m;
  m.anchors["anchor-2"] = AnchorDefinition{"anchor-2", "main", test_id(101), anchor_at(101, "c", AnchorBias::After), {}};
  m.anchors["anchor-1"] =
      AnchorDefinition{"anchor-1", "main", test_id(100), anchor_at(100, "b", AnchorBias::Before), std::string("בראשית")};
  m.primary_node_to_anchors[test_id(101)] = {"anchor-2"};
  m.primary_node_to_anchors[test_id(100)] = {"anchor-1"};
  m.anchor_to_commentaries["anchor-1"] = {CommentaryLink{"rashi", test_id(200), "anchor-1", 0},
                                          CommentaryLink{"tosafot", test_id(201), "anchor-1", 7}};
  m.commentary_to_anchor[test_id(201)] = "anchor-1";
  m.commentary_to_anchor[test_id(200)] = "anchor-1";
  return m;
}

inline DocumentRoot full_document() {
  DocumentRoot d = minimal_document();
  d.metadata.title = "ספר \"בדיקה\"";
  d.metadata.author = "R. Test\\Author";
  // The parser keeps number kinds apart: 72 stays an integer, and the largest 64-bit value is held
  // as unsigned instead of being rounded to a double. The default json object sorts its keys, so a
  // comes out before b although the text has them the other way round. Malformed text here would
  // throw.
  d.metadata.document_settings = nlohmann::json::parse(R"({
    "pageSize": {"width": 595.2755905511812, "height": 841.8897637795276, "unit": "pt"},
    "margins": [0.00001, 1e-6, 1e16, 0.30000000000000004, 72],
    "counts": {"b": -3, "a": 18446744073709551615},
    "oddPageStart": true,
    "note": null,
    "label": "שם"
  })");

  // The ids body and heading are the ones the paragraphs of main_flow use.
  d.paragraph_styles = {full_paragraph_style(), plain_paragraph_style()};
  CharacterStyle named_only;
  named_only.id = "plain";
  named_only.name = "Plain";
  d.character_styles = {named_only, full_character_style()};

  SectionNode s1;
  s1.id = test_id(10);
  s1.name = "בראשית";
  s1.page_style = "chapter-first";
  Flow second_commentary;
  second_commentary.id = "ramban";
  second_commentary.flow_type = FlowType::CommentB;
  Flow notes;
  notes.id = "notes";
  notes.flow_type = FlowType::Footnote;
  s1.flows = {main_flow(), commentary_flow(), second_commentary, notes};
  s1.layout_kind = "talmud";
  // Two proportions, as many as column_count below.
  s1.column_proportions = std::vector<float>{0.6f, 0.4f};
  s1.expansion_flow_id = "rashi";
  s1.anchors = section_anchors();
  s1.start_on_odd_page = true;
  s1.page_break_mode = PageBreakMode::OddPage;
  s1.column_count = 2;
  s1.column_gutter_pt = 12.0f;
  s1.column_distribution = ColumnDistribution::Sequential;
  s1.draw_column_rule = true;

  // Only id, name and page style are set, so the same record is also written with everything else
  // at its default.
  SectionNode s2;
  s2.id = test_id(11);
  s2.name = "נח";
  s2.page_style = "default";
  d.sections = {s1, s2};

  // Built before the chapter because children receives a copy; a later change to leaf would not
  // reach the outline.
  DocumentHierarchyNode leaf;
  leaf.id = test_id(31);
  leaf.level = level(HeadingLevel::Kind::Custom, "Daf");
  leaf.title = "דף ב";
  DocumentHierarchyNode chapter;
  chapter.id = test_id(30);
  chapter.level = level(HeadingLevel::Kind::Chapter);
  chapter.title = "פרק א";
  chapter.number_label = "א";
  chapter.numbering_scheme = NumberingScheme::roman_upper();
  chapter.numbering_scope = NumberingScope::PerSection;
  chapter.section_id = test_id(10);
  chapter.start_anchor = anchor_at(100, "a", AnchorBias::Before);
  chapter.target_paragraph_id = test_id(100);
  chapter.children = {leaf};
  d.outline = DocumentOutline{{chapter}};

  // Each map key is repeated inside its target. In byte order the Hebrew key comes last, since its
  // UTF-8 text starts with 0xD7, above every ASCII letter: alpha, zeta, then the Hebrew one.
  CrossReferenceRegistry refs;
  refs.targets["zeta"] = ReferenceTarget{"zeta", anchor_at(102, "a", AnchorBias::After), {}};
  refs.targets["מפה"] = ReferenceTarget{"מפה", anchor_at(101, "b", AnchorBias::Before), std::string("מפה")};
  refs.targets["alpha"] = ReferenceTarget{"alpha", anchor_at(100, "a", AnchorBias::Before), std::string("Alpha")};
  // Both references name registered targets. The first carries template text and a cached result,
  // the second neither.
  refs.references = {
      CrossReferenceNode{test_id(40), anchor_at(101, "d", AnchorBias::After), "מפה",
                         CrossReferenceKind{CrossReferenceKind::Kind::CustomTemplate, "עמ' {page}"}, "??",
                         std::string("עמ' 12")},
      CrossReferenceNode{test_id(41), anchor_at(102, "b", AnchorBias::Before), "alpha",
                         CrossReferenceKind{CrossReferenceKind::Kind::PageGematria, {}}, "?", {}},
  };
  d.cross_references = refs;

  // The two rules fill different members: the static one its text, the outline one its level, and
  // the other member stays empty.
  RunningHeaderConfig header;
  header.recto_rule = HeaderExtractionRule{HeaderExtractionRule::Kind::Static, "ספר בדיקה", {}};
  header.verso_rule = HeaderExtractionRule{HeaderExtractionRule::Kind::OutlineLevelTitle, {},
                                           level(HeadingLevel::Kind::Custom, "Parasha")};
  header.recto_folio = FolioPosition::OuterMargin;
  header.verso_folio = FolioPosition::Omit;
  header.numbering_scheme = NumberingScheme::hebrew(NumberingScheme::Kind::HebrewGematria,
                                                    GematriaStyle::StandardPunctuation);
  header.style_id = "header";
  header.suppress_on_first_page_of_section = true;
  header.height_pt = 18.5f;
  d.running_header = header;

  FootnoteApparatusConfig single;
  single.id = "notes";
  single.title = "הערות";
  // Matches the id of the empty footnote flow in the first section.
  single.flow_id = "notes";
  single.columns = 2;
  single.column_gap_pt = 12.0f;
  single.style_id = "note";
  single.marker_prefix = "[";
  single.marker_suffix = "]";
  single.numbering_scheme = NumberingScheme::hebrew(NumberingScheme::Kind::TorahOt, GematriaStyle::PlainLetters);
  single.scope = NumberingScope::PerPage;
  single.continuous_numbering = true;
  single.separator_rule_width_pt = 0.5f;
  single.space_above_pt = 6.0f;
  single.max_band_height_ratio = 0.4f;
  single.font_family = "David Libre";
  single.font_size_pt = 8.0f;
  single.line_height_pt = 10.0f;
  d.footnote_apparatus = single;

  FootnoteApparatusConfig listed;  // id "footnote", ratio 0.33 by default
  // Two custom schemes nest here, the outer with an empty first string and the inner with an empty
  // last one.
  listed.numbering_scheme = NumberingScheme::custom("", NumberingScheme::custom("*", NumberingScheme::arabic(), ""), ".");
  listed.scope = NumberingScope::ContinuousBook;
  listed.separator_rule_width_pt = 0.25f;
  listed.space_above_pt = 4.0f;
  listed.max_band_height_ratio = 0.5f;
  d.footnote_apparatuses = {listed};

  GrepRule divine;
  divine.id = "divine-name";
  divine.name = "שם השם";
  // The doubled backslashes are C++ escapes, so the pattern holds single ones; JSON has to double
  // them again when it is written.
  divine.pattern = "\\bה'\\b";
  divine.target_style_id = "emph";
  divine.format.font_weight = 700;
  divine.scope_flow_id = "main";
  GrepRule disabled;
  disabled.id = "numbers";
  disabled.name = "Numbers";
  disabled.pattern = "[0-9]+";
  disabled.enabled = false;
  d.grep_rules = {divine, disabled};

  DocumentDependencyTracker tracker;
  // The largest unsigned 64-bit value, 2^64 - 1. A double cannot hold it and would round up to
  // 2^64.
  tracker.revision = 18446744073709551615ull;
  tracker.node_to_pages[test_id(102)] = {4};
  tracker.node_to_pages[test_id(100)] = {12, 3};
  // A node without pages still has an entry, with an empty list.
  tracker.node_to_pages[test_id(101)] = {};
  // Pages 12 and 3 sort differently as numbers (3, 12) and as JSON key text ("12", "3"), so the
  // output shows which order is in use.
  tracker.page_to_nodes[12] = {test_id(100)};
  tracker.page_to_nodes[3] = {test_id(101), test_id(100)};
  tracker.anchor_to_page["anchor-2"] = 3;
  tracker.anchor_to_page["anchor-1"] = 12;
  tracker.dirty_nodes = {test_id(102), test_id(100), test_id(101)};
  tracker.dirty_pages = {7, 1};
  d.dependency_tracker = tracker;

  // Fills just one of the maps, so the record used in full by the first section also appears with
  // its other maps empty.
  MultiFlowAnchorMap document_anchors;
  document_anchors.commentary_to_anchor[test_id(200)] = "anchor-1";
  d.multi_flow_anchors = document_anchors;
  return d;
}

}  // namespace vmr::core::fixtures
