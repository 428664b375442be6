/*
 * Builds sections from short flow descriptions and checks which layout the classifier picks for
 * them, together with its rationale, basis and warnings. Each flow is first summarized into marks
 * such as footnote, inner or outer, and the classification works on those summaries. A known
 * layout hint on the section decides the kind; without one, or with an unknown one, the marks and
 * the number of flows do. The tests follow that path: first the summary of a flow, then the hints,
 * then the structural rules.
 */
#include "vmr/typeset/commentary/layout_classifier.hpp"

#include <gtest/gtest.h>

#include "paragraph_fixture.hpp"

namespace vmr::typeset {
namespace {

using testing::paragraph;

using core::FlowType;

// One flow in short form. The constructor's defaults let a test write {"rashi"} for a Main flow
// that has text and neither a placement role nor a width ratio.
struct FlowSpec {
  FlowSpec(std::string id_, FlowType type_ = FlowType::Main, bool empty_ = false,
           std::optional<std::string> role_ = std::nullopt,
           std::optional<float> width_ratio_ = std::nullopt)
      : id(std::move(id_)),
        type(type_),
        empty(empty_),
        role(std::move(role_)),
        width_ratio(width_ratio_) {}
  std::string id;
  FlowType type;
  bool empty;
  std::optional<std::string> role;
  std::optional<float> width_ratio;
};

core::SectionNode section_of(const std::vector<FlowSpec>& specs,
                             std::optional<std::string> hint = std::nullopt) {
  core::SectionNode s;
  s.name = "daf";
  // The hint is stored just as written, so blanks and capitals reach the classifier.
  s.layout_kind = std::move(hint);
  for (const auto& spec : specs) {
    core::Flow f;
    f.id = spec.id;
    f.flow_type = spec.type;
    f.placement_role = spec.role;
    f.width_ratio = spec.width_ratio;
    // An empty flow is still part of the section but has no paragraph, which is how the tests tell
    // flows that are present from flows that are active.
    if (!spec.empty) f.paragraphs.push_back(paragraph("אבג"));
    s.flows.push_back(std::move(f));
  }
  return s;
}

LayoutClassification classify(const core::SectionNode& s) {
  return classify_section_layout(summarize_section_structure(s));
}

// A flow with no commentary or footnote mark: a Main flow whose placement
// text names no known role.
FlowSpec unmarked(std::string id, bool empty = false) {
  return FlowSpec(std::move(id), FlowType::Main, empty, "side");
}

TEST(LayoutClassifier, SummaryMarksAndCounts) {
  core::Flow f;
  f.id = "Notes";
  f.flow_type = FlowType::CommentB;
  f.placement_role = "  Inner_Spine ";
  f.paragraphs.push_back(paragraph("שלום"));
  f.paragraphs.push_back(paragraph("ab"));
  // The index is handed in by the caller and only passed on, so 4 comes back although there is a
  // single flow.
  const FlowSummary s = summarize_flow(f, 4);
  EXPECT_EQ(s.role, PlacementRole::InnerSpine);
  EXPECT_EQ(s.index, 4u);
  EXPECT_EQ(s.paragraph_count, 2u);
  // Characters are counted, not bytes: four Hebrew letters and two Latin ones make 6, where the
  // UTF-8 text has 10 bytes.
  EXPECT_EQ(s.character_count, 6u);
  EXPECT_FALSE(s.is_empty);
  // The marks do not exclude one another: this flow is a footnote, inner and outer at once.
  EXPECT_TRUE(s.is_footnote);
  EXPECT_TRUE(s.is_inner);
  EXPECT_TRUE(s.is_outer);
  EXPECT_FALSE(s.is_primary);

  EXPECT_EQ(parse_placement_role("MAIN"), PlacementRole::Primary);
  // Blanks beyond ASCII are trimmed too, here a no-break space in front and an em space behind.
  EXPECT_EQ(parse_placement_role("\u00a0bottom_band\u2003"), PlacementRole::BottomBand);
  EXPECT_EQ(parse_placement_role("outermargin"), PlacementRole::OuterMargin);
  EXPECT_EQ(parse_placement_role(""), PlacementRole::Other);

  // The flow type is CommentA, not Footnote, so the mark can come only from the name.
  auto footnote_by_name = [](std::string id) {
    core::Flow g;
    g.id = std::move(id);
    g.flow_type = FlowType::CommentA;
    return summarize_flow(g, 1).is_footnote;
  };
  EXPECT_TRUE(footnote_by_name("Notes"));
  EXPECT_TRUE(footnote_by_name("HEOROT"));
  // A full name such as "Notes" or "HEOROT" counts in any case, but a word inside a longer name is
  // found only in small letters.
  EXPECT_TRUE(footnote_by_name("my_footnotes"));
  EXPECT_FALSE(footnote_by_name("my_Footnotes"));
}

TEST(LayoutClassifier, ExplicitHints) {
  {
    // The hint is matched without its blanks and capitals, while the rationale quotes it
    // untouched.
    auto c = classify(section_of({{"gemara"}, {"rashi"}, {"tosafot"}}, "  Talmud  "));
    EXPECT_EQ(c.basis, ClassificationBasis::ExplicitHint);
    EXPECT_EQ(c.rationale, "Explicit layout hint '  Talmud  ' honored");
    EXPECT_TRUE(c.warnings.empty());
    // The flows fill the places in their order. The fourth value is the flow that expands: by hint
    // it is the third flow here, whereas the structural rules give three unmarked flows the
    // second.
    EXPECT_EQ(c.kind,
              LayoutKind(TzuratHaDafLayout{"gemara", "rashi", "tosafot", "tosafot", false}));
  }
  {
    auto c = classify(section_of({{"daf"}}, "tzurat_hadaf"));
    EXPECT_EQ(c.kind, LayoutKind(TzuratHaDafLayout{"daf", std::nullopt, std::nullopt, std::nullopt,
                                                   false}));
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_EQ(c.warnings[0],
              "Explicit tzurat_hadaf layout requested, but section contains fewer than 2 flows; "
              "will synthesize "
              "default commentary columns");
    // Without any flow there is no id to take, so the main flow gets the fixed name "gemara".
    auto none = classify(section_of({}, "tzurat_hadaf"));
    EXPECT_EQ(std::get<TzuratHaDafLayout>(none.kind).main_flow, "gemara");
  }
  {
    auto c = classify(section_of({{"a"}, {"b"}, {"c"}}, "single_flow"));
    EXPECT_EQ(c.kind, LayoutKind(SingleFlowLayout{"a"}));
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_EQ(c.warnings[0],
              "Explicit single_flow layout requested, but section defines 3 active flows; "
              "secondary flows will not "
              "receive dedicated columns");
    // The same three flows, but two are empty. Only flows with text count as active, so there is
    // nothing to warn about.
    auto quiet = classify(
        section_of({{"a"}, {"b", FlowType::Main, true}, {"c", FlowType::Main, true}}, "single"));
    EXPECT_TRUE(quiet.warnings.empty());
  }
  // The column count comes from the hint and not from the flows: "mikraot" gives 4 for two flows,
  // "two_column" gives 2 for one.
  EXPECT_EQ(classify(section_of({{"a"}, {"b"}}, "mikraot")).kind,
            LayoutKind(ParallelColumnsLayout{{"a", "b"}, std::nullopt, 4}));
  EXPECT_EQ(classify(section_of({{"a"}}, "two_column")).kind,
            LayoutKind(ParallelColumnsLayout{{"a"}, std::nullopt, 2}));
  // The band is found by its name although it stands in the middle; the others keep their order as
  // the body flows.
  EXPECT_EQ(classify(section_of({{"main"}, {"my_notes"}, {"rashi"}}, "footnotes")).kind,
            LayoutKind(FootnoteBandLayout{"main", "my_notes", {"main", "rashi"}}));
  EXPECT_EQ(classify(section_of({{"a"}, {"b"}}, "CUSTOM")).kind,
            LayoutKind(CustomConstraintsLayout{{"a", "b"}}));
  {
    // An unknown hint is no error. It leaves a warning, and the section is then classified by its
    // structure, as the basis Detected shows.
    auto c = classify(section_of({{"main"}, {"notes", FlowType::Footnote}}, "magazine"));
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_EQ(
        c.warnings[0],
        "Unrecognized explicit layout hint 'magazine'; falling back to structural classification");
    EXPECT_EQ(c.basis, ClassificationBasis::Detected);
    EXPECT_EQ(c.kind, LayoutKind(FootnoteBandLayout{"main", "notes", {"main"}}));
  }
}

TEST(LayoutClassifier, StructuralRules) {
  const std::string single =
      "Single active text flow detected; continuous single-column layout selected";
  const std::string classical =
      "Classical Tzurat HaDaf structure with dynamic commentary expansion identified";
  const std::string spine =
      "Spine-relative commentary structure with bottom footnote band detected";
  struct Case {
    const char* name;
    core::SectionNode section;
    LayoutKind kind;
    std::string rationale;
    ClassificationBasis basis;
  };
  // The same flows as the case before it in the table, so naming "c" shows up only as the
  // expanding flow, where "b" stood.
  core::SectionNode named_expansion = section_of({unmarked("a"), unmarked("b"), unmarked("c")});
  named_expansion.expansion_flow_id = "c";
  core::SectionNode with_proportions = section_of({unmarked("a"), unmarked("b")});
  with_proportions.column_proportions = std::vector<float>{0.6f, 0.4f};
  // The number of unmarked flows matters: three make the classical page, two or four make parallel
  // columns. With two, an empty first flow leaves one active stream and gives a single flow, yet
  // the layout names "a", the first flow, not the one with text. A width ratio or column
  // proportions bring the columns back. The last value of TzuratHaDafLayout is true in the rows
  // where a footnote flow is present. Two flows that are both footnotes end in the fallback,
  // unless one is also marked inner.
  const Case cases[] = {
      {"no flows", section_of({}), SingleFlowLayout{"main"}, single, ClassificationBasis::Detected},
      {"three unmarked", section_of({unmarked("a"), unmarked("b"), unmarked("c")}),
       TzuratHaDafLayout{"a", "b", "c", "b", false}, classical, ClassificationBasis::Inferred},
      {"three unmarked, named expansion", named_expansion,
       TzuratHaDafLayout{"a", "b", "c", "c", false}, classical, ClassificationBasis::Inferred},
      {"tractate with notes",
       section_of({{"gemara"},
                   {"rashi", FlowType::CommentA},
                   {"tosafot", FlowType::CommentB},
                   {"notes", FlowType::Footnote}}),
       TzuratHaDafLayout{"gemara", "rashi", "tosafot", "rashi", true}, spine,
       ClassificationBasis::Detected},
      {"main, notes, unmarked",
       section_of({{"main"}, {"notes", FlowType::Footnote}, unmarked("x")}),
       TzuratHaDafLayout{"main", "notes", "x", "notes", true}, classical,
       ClassificationBasis::Inferred},
      {"main and notes", section_of({{"text"}, unmarked("notes")}),
       FootnoteBandLayout{"text", "notes", {"text"}},
       "Primary text stream with dedicated bottom footnote band detected",
       ClassificationBasis::Detected},
      {"two unmarked", section_of({unmarked("a"), unmarked("b")}),
       ParallelColumnsLayout{{"a", "b"}, std::nullopt, 2},
       "Parallel multi-column layout with 2 streams detected", ClassificationBasis::Detected},
      {"two unmarked, first empty", section_of({unmarked("a", true), unmarked("b")}),
       SingleFlowLayout{"a"}, single, ClassificationBasis::Detected},
      {"two unmarked, width ratio",
       section_of({unmarked("a", true), FlowSpec("b", FlowType::Main, false, "side", 0.5f)}),
       ParallelColumnsLayout{{"a", "b"}, std::nullopt, 2},
       "Parallel multi-column layout with 2 streams detected", ClassificationBasis::Detected},
      {"two unmarked, proportions", with_proportions,
       ParallelColumnsLayout{{"a", "b"}, std::vector<float>{0.6f, 0.4f}, 2},
       "Parallel multi-column layout with 2 streams detected", ClassificationBasis::Detected},
      {"four unmarked", section_of({unmarked("a"), unmarked("b"), unmarked("c"), unmarked("d")}),
       ParallelColumnsLayout{{"a", "b", "c", "d"}, std::nullopt, 4},
       "Parallel multi-column layout with 4 streams detected", ClassificationBasis::Detected},
      {"two footnote flows", section_of({{"f1", FlowType::Footnote}, {"f2", FlowType::Footnote}}),
       CustomConstraintsLayout{{"f1", "f2"}},
       "General multi-stream layout with custom constraints applied as fallback",
       ClassificationBasis::Fallback},
      {"footnote flows, one inner",
       section_of({{"f1", FlowType::Footnote, false, "inner"}, {"f2", FlowType::Footnote}}),
       TzuratHaDafLayout{"f1", "f1", std::nullopt, "f1", true}, spine,
       ClassificationBasis::Detected},
  };
  for (const auto& c : cases) {
    // Names the row in each failure message below, since the rows share the same checks.
    SCOPED_TRACE(c.name);
    const auto result = classify(c.section);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.rationale, c.rationale);
    EXPECT_EQ(result.basis, c.basis);
    // None of these sections carries a hint, and choosing by structure gives no warning.
    EXPECT_TRUE(result.warnings.empty());
  }
}

}  // namespace
}  // namespace vmr::typeset
