// The enumerations, colours and numbering schemes of the document model on
// the text and tree roads: one row per input, what each road gives.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "road_cases.hpp"
#include "vmr/core/color_json.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/core/numbering_json.hpp"
#include "vmr/json/road.hpp"

namespace {

using namespace vmr::core;
namespace json = vmr::json;

using road_cases::Case;
using road_cases::Road;
using road_cases::run;
using road_cases::Runner;

// Maps the type name a row carries to the function that reads its input, because a row holds the
// type as text while the readers are template arguments. The five types with a text or record
// variant, HeadingLevel, HeaderExtractionRule, CrossReferenceKind, Color and NumberingScheme, have
// readers of their own; the plain ones share EnumReader. A new enumeration needs an entry here
// before a row can name it.
const std::map<std::string, Runner>& runners() {
  // The map is built on the first call and kept for the rest of the run, so the reference handed
  // out stays valid and later rows only pay for a lookup.
  static const std::map<std::string, Runner> m{
      {"Direction", run<EnumReader<Direction>>},
      {"Alignment", run<EnumReader<Alignment>>},
      {"ColumnSpan", run<EnumReader<ColumnSpan>>},
      {"HeadingLevel", run<HeadingLevelReader>},
      {"NumberingScope", run<EnumReader<NumberingScope>>},
      {"PageBreakMode", run<EnumReader<PageBreakMode>>},
      {"MasoreticVariant", run<EnumReader<MasoreticVariant>>},
      {"FlowType", run<EnumReader<FlowType>>},
      {"OrnamentPosition", run<EnumReader<OrnamentPosition>>},
      {"HeaderExtractionRule", run<HeaderExtractionRuleReader>},
      {"FolioPosition", run<EnumReader<FolioPosition>>},
      {"CrossReferenceKind", run<CrossReferenceKindReader>},
      {"AnchorBias", run<EnumReader<AnchorBias>>},
      {"AhaltermStretch", run<EnumReader<AhaltermStretch>>},
      {"ColumnDistribution", run<EnumReader<ColumnDistribution>>},
      {"GematriaStyle", run<EnumReader<GematriaStyle>>},
      {"Color", run<ColorReader>},
      {"NumberingScheme", run<NumberingSchemeReader>},
  };
  return m;
}

class EnumRoads : public ::testing::TestWithParam<Case> {};

// The unknown-variant text depends on the length of the list: two names are joined by "or", longer
// lists begin with "one of". Adding, renaming or reordering a variant therefore changes the
// expected text. The column counts from 1 and is that of the name's closing quote: "rtl" with its
// quotes fills columns 1 to 5, and in {"Title":null} the quote after Title is at 8. The name is
// thus checked before the value, so {"Foo":5} complains of Foo and not of the 5.
TEST_P(EnumRoads, GiveTheExpectedDisplay) {
  // The lookup uses at, so a row whose type has no entry in the map throws std::out_of_range and
  // fails its own test instead of being passed over. Input that is not JSON fails alike on both
  // roads: {"Rtl":nul} gives "expected ident" at column 11 on each.
  road_cases::expect_roads(runners().at(GetParam().type), GetParam());
}

// Every enumeration's list, in declaration order, in its unknown-variant text.
INSTANTIATE_TEST_SUITE_P(
    UnknownVariants, EnumRoads,
    ::testing::Values(
        Case{"Direction", R"("rtl")",
             "unknown variant `rtl`, expected `Rtl` or `Ltr` at line 1 column 5", ""},
        Case{"Alignment", R"("Centre")",
             "unknown variant `Centre`, expected one of `Right`, `Left`, `Center`, `Justified` at "
             "line 1 column 8",
             ""},
        Case{"ColumnSpan", R"("Single")",
             "unknown variant `Single`, expected `SingleColumn` or `SpanAllColumns` at line 1 "
             "column 8",
             ""},
        Case{"HeadingLevel", R"("Book")",
             "unknown variant `Book`, expected one of `Volume`, `Part`, `Chapter`, `Section`, "
             "`Subsection`, "
             "`Clause`, `Custom` at line 1 column 6",
             ""},
        Case{"NumberingScope", R"("PerBook")",
             "unknown variant `PerBook`, expected one of `ContinuousBook`, `PerSection`, `PerPage` "
             "at line 1 column 9",
             ""},
        Case{"PageBreakMode", R"("Odd")",
             "unknown variant `Odd`, expected one of `Auto`, `Page`, `OddPage`, `EvenPage` at line "
             "1 column 5",
             ""},
        Case{"MasoreticVariant", R"("Big")",
             "unknown variant `Big`, expected one of `Regular`, `Rabbatai`, `Zeira`, `Teluyah` at "
             "line 1 column 5",
             ""},
        Case{"FlowType", R"("main")",
             "unknown variant `main`, expected one of `Main`, `CommentA`, `CommentB`, `Footnote` "
             "at line 1 column 6",
             ""},
        Case{"OrnamentPosition", R"("After")",
             "unknown variant `After`, expected one of `AfterParagraph`, `BeforeParagraph`, "
             "`SectionHeaderFrame`, "
             "`SectionFooterVignette` at line 1 column 7",
             ""},
        Case{"HeaderExtractionRule", R"({"Title":null})",
             "unknown variant `Title`, expected one of `Static`, `DocumentTitle`, "
             "`CurrentSectionTitle`, "
             "`OutlineLevelTitle`, `FirstMarkerOnPage`, `LastMarkerOnPage`, "
             "`FirstAndLastMarkerRange` at line 1 "
             "column 8",
             ""},
        Case{"FolioPosition", R"("Outer")",
             "unknown variant `Outer`, expected one of `OuterMargin`, `InnerSpine`, `Centered`, "
             "`Omit` at line 1 "
             "column 7",
             ""},
        Case{"CrossReferenceKind", R"("Page")",
             "unknown variant `Page`, expected one of `PageNumber`, `PageGematria`, "
             "`SectionTitle`, `NumberLabel`, "
             "`CustomTemplate` at line 1 column 6",
             ""},
        Case{"AnchorBias", R"("after")",
             "unknown variant `after`, expected `Before` or `After` at line 1 column 7", ""},
        Case{"AhaltermStretch", R"("On")",
             "unknown variant `On`, expected one of `Off`, `AutoVariable`, `StaticSwash` at line 1 "
             "column 4",
             ""},
        Case{"ColumnDistribution", R"("Auto")",
             "unknown variant `Auto`, expected `Balanced` or `Sequential` at line 1 column 6", ""},
        Case{"GematriaStyle", R"("Plain")",
             "unknown variant `Plain`, expected `StandardPunctuation` or `PlainLetters` at line 1 "
             "column 7",
             ""},
        Case{"Color", R"({"Cmyk":{}})",
             "unknown variant `Cmyk`, expected one of `Rgb`, `DeviceCmyk`, `Spot` at line 1 column "
             "7",
             ""},
        Case{"NumberingScheme", R"("arabic")",
             "unknown variant `arabic`, expected one of `Arabic`, `HebrewGematria`, `TorahSiman`, "
             "`TorahSeif`, "
             "`TorahOt`, `TorahDafAmud`, `RomanLower`, `RomanUpper`, `Custom` at line 1 column 8",
             ""}));

// Accepted input is shown as ok and the value written back, which brings the forms to one
// spelling: {"Ltr":null} becomes "Ltr", and {"Rgb":[1,0.5,0]} becomes an object with r, g and b.
// Arrays for records read from text only; a tree refuses them. Unlisted fields are skipped, so a
// colour with R for r ends as a missing r. A repeated r fails in text at its second key, column
// 17, while a tree holds the key once. Five items for fallback_cmyk stop the text road at the
// fifth, column 54; the tree counts 5.
INSTANTIATE_TEST_SUITE_P(
    Forms, EnumRoads,
    ::testing::Values(
        // Unit variants: a name, or a one-member object holding null.
        Case{"Direction", R"({ "Ltr" : null })", R"(ok "Ltr")", ""},
        Case{"Direction", R"("R\u0074l")", R"(ok "Rtl")", ""},
        Case{"Direction", "{}", "expected value at line 1 column 2",
             "invalid value: map, expected map with a single key"},
        Case{"Direction", R"({"Rtl":null,"Ltr":null})", "expected value at line 1 column 11",
             "invalid value: map, expected map with a single key"},
        Case{"Direction", "null", "expected value at line 1 column 1",
             "invalid type: null, expected string or map"},
        Case{"Direction", "[]", "expected value at line 1 column 1",
             "invalid type: sequence, expected string or map"},
        Case{"Direction", R"({"Rtl":5})",
             "invalid type: integer `5`, expected unit at line 1 column 8", ""},
        Case{"Direction", R"({"Rtl":nul})", "expected ident at line 1 column 11",
             "expected ident at line 1 column 11"},
        Case{"Direction", R"({"Foo":5})",
             "unknown variant `Foo`, expected `Rtl` or `Ltr` at line 1 column 6", ""},
        Case{"PageBreakMode", R"("EvenPage")", R"(ok "EvenPage")", ""},
        // Variants with a text.
        Case{"HeadingLevel", R"({"Custom":"Book"})", R"(ok {"Custom":"Book"})", ""},
        Case{"HeadingLevel", R"("Custom")",
             "invalid type: unit variant, expected newtype variant at line 1 column 8", ""},
        Case{"HeadingLevel", R"({"Custom":null})",
             "invalid type: null, expected a string at line 1 column 14", ""},
        Case{"CrossReferenceKind", R"({"CustomTemplate":3})",
             "invalid type: integer `3`, expected a string at line 1 column 19", ""},
        Case{"CrossReferenceKind", R"({"PageNumber":null})", R"(ok "PageNumber")", ""},
        // Running header rules: a text, a heading level, a record of one field.
        Case{"HeaderExtractionRule", R"("Static")",
             "invalid type: unit variant, expected newtype variant at line 1 column 8", ""},
        Case{"HeaderExtractionRule", R"("FirstAndLastMarkerRange")",
             "invalid type: unit variant, expected struct variant at line 1 column 25", ""},
        Case{"HeaderExtractionRule", R"({"OutlineLevelTitle":{"Custom":"Daf"}})",
             R"(ok {"OutlineLevelTitle":{"Custom":"Daf"}})", ""},
        Case{"HeaderExtractionRule", R"({"OutlineLevelTitle":null})",
             "expected value at line 1 column 22", "invalid type: null, expected string or map"},
        Case{"HeaderExtractionRule", R"({"FirstAndLastMarkerRange":{"x":1,"separator":"-"}})",
             R"(ok {"FirstAndLastMarkerRange":{"separator":"-"}})", ""},
        Case{"HeaderExtractionRule", R"({"FirstAndLastMarkerRange":["-"]})",
             R"(ok {"FirstAndLastMarkerRange":{"separator":"-"}})",
             "invalid type: sequence, expected struct variant"},
        Case{"HeaderExtractionRule", R"({"FirstAndLastMarkerRange":[]})",
             "invalid length 0, expected struct variant "
             "HeaderExtractionRule::FirstAndLastMarkerRange with 1 element "
             "at line 1 column 29",
             "invalid type: sequence, expected struct variant"},
        Case{"HeaderExtractionRule", R"({"FirstAndLastMarkerRange":{}})",
             "missing field `separator` at line 1 column 29", ""},
        // Colours: always a record, in object or (from text) array form.
        Case{"Color", R"({"Rgb":{"b":0,"r":1,"g":0.5}})", R"(ok {"Rgb":{"r":1.0,"g":0.5,"b":0.0}})",
             ""},
        Case{"Color", R"({"Rgb":[1,0.5,0]})", R"(ok {"Rgb":{"r":1.0,"g":0.5,"b":0.0}})",
             "invalid type: sequence, expected struct variant"},
        Case{"Color", R"("Rgb")",
             "invalid type: unit variant, expected struct variant at line 1 column 5", ""},
        Case{"Color", R"({"Rgb":5})",
             "invalid type: integer `5`, expected struct variant Color::Rgb at line 1 column 8",
             "invalid type: integer `5`, expected struct variant"},
        Case{"Color", R"({"Rgb":{"r":1,"r":1,"g":0,"b":0}})",
             "duplicate field `r` at line 1 column 17",
             "ok {\"Rgb\":{\"r\":1.0,\"g\":0.0,\"b\":0.0}}"},
        Case{"Color", R"({"Rgb":{"R":1,"g":0,"b":0}})", "missing field `r` at line 1 column 26",
             ""},
        // Keys from a tree come in byte order, so b fails before r.
        Case{"Color", R"({"Rgb":{"r":true,"g":0,"b":false}})",
             "invalid type: boolean `true`, expected f32 at line 1 column 16",
             "invalid type: boolean `false`, expected f32"},
        Case{"Color", R"({"DeviceCmyk":[0,0,0]})",
             "invalid length 3, expected struct variant Color::DeviceCmyk with 4 elements at line "
             "1 column 21",
             "invalid type: sequence, expected struct variant"},
        Case{"Color", R"({"DeviceCmyk":{"c":0,"k":1}})", "missing field `m` at line 1 column 27",
             ""},
        Case{"Color", R"({"Spot":["Gold",1,[0,0.2,0.6,0.1]]})",
             R"(ok {"Spot":{"name":"Gold","tint":1.0,"fallback_cmyk":[0.0,0.2,0.6,0.1]}})",
             "invalid type: sequence, expected struct variant"},
        Case{"Color", R"({"Spot":{"name":"","tint":1,"fallback_cmyk":[0,0,1]}})",
             "invalid length 3, expected a tuple of size 4 at line 1 column 51", ""},
        Case{"Color", R"({"Spot":{"name":"","tint":1,"fallback_cmyk":[0,0,1,0,0]}})",
             "trailing characters at line 1 column 54",
             "invalid length 5, expected fewer elements in array"},
        Case{"Color", R"({"Spot":{"name":"","tint":1,"fallback_cmyk":{"c":0}}})",
             "invalid type: map, expected a tuple of size 4 at line 1 column 44", ""},
        Case{"Color", "null", "expected value at line 1 column 1",
             "invalid type: null, expected string or map"},
        // Numbering schemes.
        Case{"NumberingScheme", R"({"Arabic":null})", R"(ok "Arabic")", ""},
        Case{"NumberingScheme", R"({"Arabic":1})",
             "invalid type: integer `1`, expected unit at line 1 column 11", ""},
        Case{"NumberingScheme", R"({"HebrewGematria":{"PlainLetters":null}})",
             R"(ok {"HebrewGematria":"PlainLetters"})", ""},
        Case{"NumberingScheme", R"("TorahSiman")",
             "invalid type: unit variant, expected newtype variant at line 1 column 12", ""},
        Case{"NumberingScheme", R"({"HebrewGematria":null})", "expected value at line 1 column 19",
             "invalid type: null, expected string or map"},
        Case{"NumberingScheme", R"j({"Custom":["(","Arabic",")"]})j",
             R"j(ok {"Custom":{"prefix":"(","base":"Arabic","suffix":")"}})j",
             "invalid type: sequence, expected struct variant"},
        Case{"NumberingScheme", R"({"Custom":{"prefix":"","suffix":""}})",
             "missing field `base` at line 1 column 35", ""},
        Case{"NumberingScheme", R"({"Custom":{"prefix":"","base":null,"suffix":""}})",
             "expected value at line 1 column 31", "invalid type: null, expected string or map"},
        Case{"NumberingScheme", R"("Custom")",
             "invalid type: unit variant, expected struct variant at line 1 column 8", ""}));

// A three-level chain reads on both roads and writes back byte for byte.
TEST(NumberingSchemeJson, ACustomChainRoundTrips) {
  // The input has to be in the exact form the writer gives, with no spaces, the fields in the
  // order prefix, base, suffix, and the gematria style as a bare string; another spelling could
  // read well and still not come back equal. The raw strings use the delimiter j because the text
  // holds a closing bracket followed by a quote, which would end a plain raw string early.
  const std::string text =
      R"j({"Custom":{"prefix":"(","base":{"Custom":{"prefix":"[","base":{"TorahDafAmud":"StandardPunctuation"},)j"
      R"j("suffix":"]"}},"suffix":")"}})j";
  // run gives one display for success and failure alike, so comparing it with "ok " plus the input
  // checks reading and writing in one step, and a failure shows its error text here.
  for (const Road road : {Road::kText, Road::kTree})
    EXPECT_EQ(run<NumberingSchemeReader>(road, text), "ok " + text);
  // Reads once more to get the value itself, since the loop above sees only its display.
  const auto scheme = json::read_text<NumberingSchemeReader>(text);
  // Stops the test on failure, as the next check dereferences the result.
  ASSERT_TRUE(scheme);
  // The expected value is nested from the inside out: TorahDafAmud sits in the square-bracket
  // level, which sits in the round-bracket one. This pins the kind, the style and the place of
  // both bracket pairs apart from how they are written.
  EXPECT_EQ(*scheme,
            NumberingScheme::custom(
                "(",
                NumberingScheme::custom("[",
                                        NumberingScheme::hebrew(NumberingScheme::Kind::TorahDafAmud,
                                                                GematriaStyle::StandardPunctuation),
                                        "]"),
                ")"));
}

// Each Custom level takes two levels of the text road's nesting budget.
TEST(NumberingSchemeJson, ADeepChainMeetsTheNestingLimit) {
  // chain(1) is {"Custom":["","Arabic",""]}, where the array stands for prefix, base and suffix.
  // Each round opens one object and one array, so chain(n) is 2n levels deep. The array form of a
  // record is read from text only, so these chains fit read_text and not a tree.
  auto chain = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"Custom":["",)";
    s += R"("Arabic")";
    // Must run as often as the opening loop: each piece adds the empty suffix and closes the array
    // before the object.
    for (int i = 0; i < depth; ++i) s += R"(,""]})";
    return s;
  };
  // 63 records open 126 nested levels and still read; one record more opens 128 and is refused, so
  // these two depths enclose the limit.
  EXPECT_TRUE(json::read_text<NumberingSchemeReader>(chain(63)));
  const auto deep = json::read_text<NumberingSchemeReader>(chain(64));
  // The error is there to be read only when there is no value, so the test ends here if the chain
  // reads after all.
  ASSERT_FALSE(deep);
  // Compares the message member, not display(), so the place where the reader stopped is not
  // pinned.
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

// read_document_text reports a failure as the core's own error, whose display puts "Serialization
// error: " before the JSON error.
TEST(EnumJson, TheCoreRoadWrapsTheError) {
  // The same input as the first row of the unknown variants, so the text after the prefix can be
  // compared with that row.
  const auto v = read_document_text<EnumReader<Direction>>(R"("rtl")");
  ASSERT_FALSE(v);
  // The position survives the wrapping: column 5 is still the closing quote of the name.
  EXPECT_EQ(
      v.error().display(),
      "Serialization error: unknown variant `rtl`, expected `Rtl` or `Ltr` at line 1 column 5");
}

}  // namespace
