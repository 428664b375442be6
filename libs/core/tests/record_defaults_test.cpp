// What a record holds when only its required fields are given: the defaults
// every reader gives to an absent key.
#include <gtest/gtest.h>

#include <string>

#include "vmr/core/document_root_json.hpp"
#include "vmr/core/front_end_state_reader.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/core/model.hpp"
#include "vmr/json/road.hpp"

namespace {

using namespace vmr::core;
namespace json = vmr::json;

// Every record with a table, read from the shortest object and the shortest
// array its table accepts (its required fields, as Record{} holds them),
// gives Record{}: an absent field keeps the model's own default on both
// roads. A record joins with one line here when its table lands.
using RecordTables = ::testing::Types<
    OpenTypeFeatureReader, DropCapReader, OpticalMarginReader, LastLineConstraintReader,
    ParagraphStyleReader, CharacterStyleReader, StylePatchReader, CharacterFormatReader,
    TextSpanReader, LayoutLockReader, ImageAttachmentReader, OrnamentRefReader, ParagraphNodeReader,
    FlowReader, FootnoteApparatusReader, RunningHeaderReader, GrepRuleReader, HierarchyNodeReader,
    OutlineReader, ReferenceTargetReader, CrossReferenceNodeReader, CrossReferenceRegistryReader,
    TextAnchorReader, AnchorDefinitionReader, CommentaryLinkReader, MultiFlowAnchorMapReader,
    DependencyTrackerReader, DocumentMetadataReader, SectionNodeReader, DocumentRootReader,
    RawStoryParaReader, json::RecordOf<Rgb, &rgb_descriptor>,
    json::RecordOf<DeviceCmyk, &device_cmyk_descriptor>, json::RecordOf<Spot, &spot_descriptor>>;

// Deduces the record type and its descriptor function from a RecordOf pointer. A reader that
// merely derives from RecordOf binds here too, through the usual derived-to-base pointer
// conversion, so the typed test needs no separate list of descriptors. The parameter is unnamed
// and never read, which is why a null pointer will do.
template <class T, const json::RecordDescriptor<T>& (*Descriptor)()>
const json::RecordDescriptor<T>& table_of(json::RecordOf<T, Descriptor>*) {
  return Descriptor();
}

// The fields that may not be left off, written from Record{}: as an object,
// or as an array up to the last of them.
template <class T>
std::string shortest_form(const json::RecordDescriptor<T>& d, bool as_array) {
  const T record{};
  const auto fields = d.fields();
  // One past the last field that is not kDefaulted. Array elements are known by position alone, so
  // a defaulted field standing before a required one still has to be written. With fields
  // required, defaulted, required, defaulted, count ends at 3: the array holds three values and
  // only the fourth is left to its default.
  std::size_t count = 0;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].presence != json::Presence::kDefaulted) count = i + 1;
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  as_array ? w.begin_array() : w.begin_object();
  for (std::size_t i = 0; i < count; ++i) {
    // An object names its fields, so whatever is not kRequired can be skipped wherever it stands.
    // In the four-field example above the object holds two keys where the array holds three
    // values. The test is narrower than the one that sets count: a presence that is neither
    // kRequired nor kDefaulted lengthens the array but stays out of the object.
    if (!as_array && fields[i].presence != json::Presence::kRequired) continue;
    if (!as_array) w.plain_key(fields[i].key);
    // A failed write is recorded against the field's key without stopping the helper, so the text
    // is still closed and returned, and the reading that follows shows what came of it.
    EXPECT_TRUE(fields[i].write(w, record)) << fields[i].key;
  }
  as_array ? w.end_array() : w.end_object();
  return out;
}

// Holds no state; it exists to carry the reader type into the typed test as TypeParam.
template <class R>
class RecordTableDefaults : public ::testing::Test {};
// Has to stand after the fixture template and before its first TYPED_TEST. The test below is then
// instantiated once for each reader in the list, so adding a type there is enough to cover it.
TYPED_TEST_SUITE(RecordTableDefaults, RecordTables);

TYPED_TEST(RecordTableDefaults, AbsentFieldsKeepTheModelsDefaults) {
  using Value = typename TypeParam::Value;
  // The null pointer carries only the type for overload deduction; nothing is read through it.
  const auto& d = table_of(static_cast<TypeParam*>(nullptr));
  // Object form first, then array form. A failed ASSERT leaves the test for this reader, so a
  // fault in the object form also hides the array result.
  for (const bool as_array : {false, true}) {
    const std::string text = shortest_form(d, as_array);
    const auto from_text = json::read_text<TypeParam>(text);
    ASSERT_TRUE(from_text) << text << ": " << from_text.error().display();
    // Compared inside EXPECT_TRUE, so a failure reports the descriptor's expectation and the text
    // that was read, not the two records.
    EXPECT_TRUE(*from_text == Value{}) << d.expecting() << " from " << text;
    // The same text again, this time by way of a value tree, since a default could be kept on one
    // road and lost on the other.
    const auto from_tree = json::read_text_through_tree<TypeParam>(text);
    ASSERT_TRUE(from_tree) << text << ": " << from_tree.error().display();
    EXPECT_TRUE(*from_tree == Value{}) << d.expecting() << " from the tree of " << text;
  }
}

// The drop cap of the model, not a value-initialised one, on every road.
TEST(RecordDefaults, ADropCapReadFromItsShortestArray) {
  // Starts from the model's own defaults and changes the one field that the inputs give. Comparing
  // with it alone would follow any change of the model, so the loop also pins 3, 700 and 6.0 as
  // literals.
  DropCapConfig expected;
  expected.enabled = true;
  // Both readings are made before the body first runs, and the braced list keeps the results alive
  // for the whole loop.
  for (const auto& cap : {read_document_text<DropCapReader>("[true]"),
                          read_document_text<DropCapReader>(R"({"enabled":true})")}) {
    ASSERT_TRUE(cap);
    EXPECT_EQ(*cap, expected);
    EXPECT_EQ(cap->lines, 3u);
    EXPECT_EQ(cap->font_weight, 700);
    EXPECT_EQ(cap->margin_pt, 6.0f);
  }
  auto tree = json::parse_value_tree("[true]");
  ASSERT_TRUE(tree);
  EXPECT_EQ(*json::read_tree<DropCapReader>(*tree), expected);
}

TEST(RecordDefaults, FlowAndParagraphRecords) {
  const ParagraphNode p;
  EXPECT_TRUE(p.style_patches.empty() && p.spans.empty());
  // One joined condition demands that every one of these is unset; a failure does not tell which
  // of them was set.
  EXPECT_FALSE(p.overrides || p.heading_level || p.numbering_scheme || p.number_label || p.image ||
               p.ornament);

  const CharacterFormat f;
  // The span functions depend on this: a span whose format is empty is dropped by normalisation,
  // so a default that set any format field would turn plain spans into formatted ones.
  EXPECT_TRUE(is_empty_format(f));
  EXPECT_EQ(f.masoretic_variant, std::nullopt);  // not Regular

  const LayoutLockOverrides locks;
  EXPECT_FALSE(locks.keep_lines_together || locks.force_page_break_before ||
               locks.force_page_break_after || locks.force_odd_page_break_before ||
               locks.is_frozen);
  EXPECT_EQ(locks.page_break_mode, PageBreakMode::Auto);
  EXPECT_TRUE(locks.locked_line_breaks.empty());
  EXPECT_EQ(locks.manual_leading_offset_pt, 0.0f);

  EXPECT_EQ(ImageAttachment{}.alignment, Alignment::Justified);
  EXPECT_EQ(ImageAttachment{}.caption, std::nullopt);
  EXPECT_EQ(OrnamentRef{}.placement, OrnamentPosition::AfterParagraph);
  EXPECT_FALSE(OrnamentRef{}.asset_path || OrnamentRef{}.color);
  EXPECT_FALSE(Flow{}.width_ratio || Flow{}.placement_role);
}

TEST(RecordDefaults, StyleRecords) {
  const ParagraphStyle s;
  EXPECT_EQ(s.font_weight, 400);
  EXPECT_EQ(s.indent_start_pt, 0.0f);
  EXPECT_EQ(s.indent_end_pt, 0.0f);
  EXPECT_EQ(s.direction, std::nullopt);
  EXPECT_FALSE(s.force_odd_page);
  EXPECT_EQ(s.break_before, PageBreakMode::Auto);
  EXPECT_FALSE(s.drop_cap || s.optical_margin || s.last_line_constraint || s.opentype_features);
  EXPECT_EQ(s.column_span, ColumnSpan::SingleColumn);

  DropCapConfig cap;
  // Set only to mirror a cap in use. The values below come from the type itself, without a reader,
  // and agree with those read from "[true]" above.
  cap.enabled = true;
  EXPECT_EQ(cap.lines, 3u);
  EXPECT_EQ(cap.characters_count, 1u);
  EXPECT_TRUE(cap.whole_word);
  EXPECT_EQ(cap.font_family, std::nullopt);
  EXPECT_EQ(cap.font_weight, 700);
  EXPECT_EQ(cap.margin_pt, 6.0f);
  EXPECT_EQ(cap.font_size_pt, std::nullopt);

  const OpticalMarginConfig margins;
  EXPECT_EQ(margins.factor, 1.0f);
  EXPECT_TRUE(margins.protrude_punctuation && margins.protrude_glyphs);

  // The right side fills the members by position, so this line depends on their declaration order
  // as well as on their defaults.
  EXPECT_EQ(LastLineConstraintConfig{}, (LastLineConstraintConfig{0.0f, 0.0f, 0, false}));

  // Two default patches must compare equal. A default that is unequal to itself, such as a NaN,
  // would fail here.
  EXPECT_EQ(StylePatch{}, StylePatch{});
  EXPECT_FALSE(StylePatch{}.font_family || StylePatch{}.color || StylePatch{}.column_span);
  CharacterStyle cs;
  cs.id = "c";
  cs.name = "C";
  EXPECT_FALSE(cs.font_family || cs.bold || cs.color || cs.masoretic_variant ||
               cs.opentype_features);
}

TEST(RecordDefaults, ApparatusHeaderOutlineReferenceAnchorAndTrackerRecords) {
  const FootnoteApparatusConfig notes;
  EXPECT_EQ(notes.id, "footnote");
  EXPECT_EQ(notes.flow_id, std::nullopt);  // never "footnote"
  EXPECT_FALSE(notes.title || notes.style_id || notes.marker_prefix || notes.marker_suffix ||
               notes.font_family || notes.font_size_pt || notes.line_height_pt);
  EXPECT_EQ(notes.columns, 1u);
  EXPECT_EQ(notes.column_gap_pt, 12.0f);
  EXPECT_EQ(notes.separator_length_ratio, 0.33f);
  // Widened to double, the float is about 0.3300000131, so code that compares or prints it as a
  // double does not see 0.33.
  EXPECT_NE(static_cast<double>(notes.separator_length_ratio), 0.33);  // held as the nearest f32

  EXPECT_TRUE(GrepRule{}.enabled);
  EXPECT_TRUE(is_empty_format(GrepRule{}.format));
  EXPECT_FALSE(GrepRule{}.target_style_id || GrepRule{}.scope_flow_id);
  EXPECT_EQ(CommentaryLink{}.priority, 0u);
  EXPECT_TRUE(DocumentHierarchyNode{}.children.empty());
  EXPECT_TRUE(DocumentOutline{}.root_nodes.empty());
  EXPECT_EQ(CrossReferenceNode{}.cached_resolved_text, std::nullopt);
  EXPECT_EQ(ReferenceTarget{}.label, std::nullopt);
  EXPECT_EQ(AnchorDefinition{}.label, std::nullopt);

  const MultiFlowAnchorMap anchors;
  EXPECT_TRUE(anchors.anchors.empty() && anchors.primary_node_to_anchors.empty() &&
              anchors.anchor_to_commentaries.empty() && anchors.commentary_to_anchor.empty());

  // Page numbers take the whole u64 range; Ulid keys order by value.
  DocumentDependencyTracker tracker;
  // Inserted largest first. Zero at the front and 18446744073709551615 at the back show an
  // ascending, unsigned order; a signed 64-bit key would hold ~0ull as -1 and put it first.
  tracker.dirty_pages = {~0ull, 0};
  EXPECT_EQ(*tracker.dirty_pages.begin(), 0u);
  EXPECT_EQ(*tracker.dirty_pages.rbegin(), ~0ull);
  // The first member outweighs the second: {0, ~0ull} sorts before {1, 0}, so the map begins with
  // the entry holding 0. Were the second member compared first, the result would be 1.
  std::map<Ulid, int> by_id{{Ulid{1, 0}, 1}, {Ulid{0, ~0ull}, 0}};
  EXPECT_EQ(by_id.begin()->second, 0);
}

TEST(RecordDefaults, DocumentRootAndSections) {
  const SectionNode section;
  EXPECT_EQ(section.anchors, MultiFlowAnchorMap{});
  EXPECT_FALSE(section.start_on_odd_page || section.draw_column_rule);
  EXPECT_EQ(section.page_break_mode, PageBreakMode::Auto);
  EXPECT_EQ(section.column_distribution, ColumnDistribution::Balanced);
  EXPECT_FALSE(section.layout_kind || section.column_proportions || section.expansion_flow_id ||
               section.column_count || section.column_gutter_pt);

  // No settings at all, which is a different state from settings that hold a JSON null.
  EXPECT_EQ(DocumentMetadata{}.document_settings, std::nullopt);
  const DocumentRoot root;
  EXPECT_TRUE(root.footnote_apparatuses.empty() && root.grep_rules.empty() &&
              root.sections.empty());
  EXPECT_FALSE(root.outline || root.cross_references || root.running_header ||
               root.footnote_apparatus || root.dependency_tracker || root.multi_flow_anchors);
}

TEST(RecordDefaults, CopiesAreDeepAndCompareByValue) {
  // Three levels: round brackets around square brackets around a Hebrew scheme. The innermost is
  // reached as base->base, deep enough to tell a full copy from one that copies only the outer
  // level.
  NumberingScheme nested = NumberingScheme::custom(
      "(",
      NumberingScheme::custom(
          "[", NumberingScheme::hebrew(NumberingScheme::Kind::TorahOt, GematriaStyle::PlainLetters),
          "]"),
      ")");
  NumberingScheme copy = nested;
  EXPECT_EQ(copy, nested);
  // Changes the copy two levels down. If the levels were shared, the original would change along
  // with it, and both checks that follow would fail.
  copy.base->base->gematria_style = GematriaStyle::StandardPunctuation;
  EXPECT_NE(copy, nested);
  EXPECT_EQ(nested.base->base->gematria_style, GematriaStyle::PlainLetters);
  EXPECT_NE(NumberingScheme::roman_lower(), NumberingScheme::roman_upper());

  DocumentRoot root;
  root.metadata.document_settings = nlohmann::json{{"pageSize", "A4"}};
  SectionNode section;
  Flow main;
  // Built from the inside out, because push_back copies: the paragraph must be in the flow before
  // the flow joins the section, and the section must be complete before it joins the root. Later
  // changes to these locals would not reach the root.
  main.id = "main";
  main.paragraphs.emplace_back().text = "a";
  section.flows.push_back(main);
  root.sections.push_back(section);
  DocumentRoot other = root;
  EXPECT_EQ(other, root);
  // Edits the deepest text of the copy. The root must then differ from it and still read "a",
  // which shows that no list on the way down is shared.
  other.sections[0].flows[0].paragraphs[0].text = "b";
  EXPECT_NE(other, root);
  EXPECT_EQ(root.sections[0].flows[0].paragraphs[0].text, "a");
}

TEST(RecordDefaults, EnumerationsKnowTheirNamesInDeclarationOrder) {
  EXPECT_EQ(variant_name(Alignment::Justified), "Justified");
  EXPECT_EQ(variant_from_name<PageBreakMode>("OddPage"), PageBreakMode::OddPage);
  // Names match by exact case; a near miss gives no value instead of a guess.
  EXPECT_EQ(variant_from_name<PageBreakMode>("oddpage"), std::nullopt);
  EXPECT_EQ(variant_names<MasoreticVariant>().size(), 4u);
  EXPECT_EQ(variant_name(NumberingScheme::Kind::TorahDafAmud), "TorahDafAmud");
  EXPECT_EQ(variant_name(HeaderExtractionRule::Kind::FirstAndLastMarkerRange),
            "FirstAndLastMarkerRange");
  EXPECT_EQ(variant_name(CrossReferenceKind::Kind::CustomTemplate), "CustomTemplate");
  EXPECT_EQ(variant_name(HeadingLevel::Kind::Custom), "Custom");
  // A number without a name in the enumeration must give an empty string, not a read past the
  // table of names.
  EXPECT_EQ(variant_name(static_cast<Direction>(9)), "");
}

}  // namespace
