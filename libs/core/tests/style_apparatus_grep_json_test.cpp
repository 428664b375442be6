// The readers of styles, footnote apparatuses, running headers and GREP
// rules on the three roads: one row per input, what the text roads and the
// tree road give. The core road is the package text road with its error
// wrapped as the document model's serialization error.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "road_cases.hpp"
#include "vmr/core/apparatus_json.hpp"
#include "vmr/core/grep_rule_json.hpp"
#include "vmr/core/styles_json.hpp"

namespace {

using namespace vmr::core;
namespace json = vmr::json;
using road_cases::Case;
using road_cases::Road;
using road_cases::run;
using road_cases::Runner;

// Names the json library's default reader for a vector of T, so the Lists rows go through a
// sequence reader wrapped round the record. That outer layer answers `null` with "expected a
// sequence", while `[null]` gets past it and fails in the element with "expected struct
// ParagraphStyle".
template <class T>
using ListOf = json::default_reader_t<std::vector<T>>;

// Turns the type name of a row into the code that reads it. The key is a plain label compared
// character by character, so a row must spell it exactly as here: "Vec<GrepRule>" is found,
// "ListOf<GrepRule>" is not. A new record needs its entry here before a row can name it, because
// the lookup in the test has no fallback.
const std::map<std::string, Runner>& runners() {
  // Built at the first call and kept until the program ends, so the rows share one table and the
  // returned reference stays valid.
  static const std::map<std::string, Runner> m{
      {"ParagraphStyle", run<ParagraphStyleReader>},
      {"CharacterStyle", run<CharacterStyleReader>},
      {"FootnoteApparatusConfig", run<FootnoteApparatusReader>},
      {"Option<RunningHeaderConfig>",
       run<json::default_reader_t<std::optional<RunningHeaderConfig>>>},
      {"GrepRule", run<GrepRuleReader>},
      {"Vec<ParagraphStyle>", run<ListOf<ParagraphStyle>>},
      {"Vec<CharacterStyle>", run<ListOf<CharacterStyle>>},
      {"Vec<FootnoteApparatusConfig>", run<ListOf<FootnoteApparatusConfig>>},
      {"Vec<GrepRule>", run<ListOf<GrepRule>>},
  };
  return m;
}

// Holds no state, since a row is the whole input of a test. ArrayLengths, ObjectForms and Lists
// all feed the one body below. A row gives the type label, the JSON text, the answer of the text
// roads and that of the tree road, in this order. The fourth string is filled in where the tree's
// answer differs by more than a position: for `"bold":true,"bold":false` the text roads stop at
// the second key as a duplicate, while the tree road succeeds with bold false.
class RecordRoads : public ::testing::TestWithParam<Case> {};

TEST_P(RecordRoads, GiveTheExpectedDisplay) {
  // at() throws std::out_of_range for a label the table lacks, so a misspelt type fails its test
  // instead of passing with nothing read.
  road_cases::expect_roads(runners().at(GetParam().type), GetParam());
}

// n elements of a JSON array, each `element`.
std::string repeated(std::size_t n, std::string_view element) {
  std::string s;
  // The comma goes before each element but the first, so repeated(3, "null") is `null,null,null`
  // and n = 0 gives an empty string. A caller writes the comma that joins the run to what precedes
  // it: `["c1","x",` is 10 characters, nine nulls with their eight commas are 44, and the closing
  // bracket lands on column 55, the column the eleven-element row expects. The element is made a
  // std::string because a string literal cannot be joined to a string_view with +.
  for (std::size_t i = 0; i < n; ++i) s += (i ? "," : "") + std::string(element);
  return s;
}

// The fourteen required keys of a paragraph style, then `more`.
std::string style(std::string_view more = "") {
  // `more` is pasted straight after the last value and before the closing brace, so it must be
  // empty or start with a comma. The text ahead of it is 306 characters long, and the columns in
  // the ObjectForms rows count from there: `,"font_weight":null` adds 19 and fails at column 325,
  // while `70000` in place of `null` fails at 326. Changing a key, a value or the spacing here
  // moves those columns. Keys with a default, such as font_weight and break_before, are left out
  // so that a row can add them without making a duplicate.
  return R"({"id":"body","name":"Body","font_family":"Frank Ruhl Libre","font_size_pt":12,)"
         R"("line_height_pt":16,"space_before_pt":0,"space_after_pt":6,"first_line_indent_pt":0,)"
         R"("alignment":"Justified","ahalterm_stretch":"Off","color":{"Rgb":{"r":0,"g":0,"b":0}},)"
         R"("keep_with_next":false,"orphan_control":2,"widow_control":2)" +
         std::string(more) + "}";
}
// The first n fields of a paragraph style in array form.
std::string style_array(std::size_t n) {
  // Entries stand in the record's declared order, since an array is read by position and not by
  // key. There are 26 for a record of 25: the final `0` is the surplus element that
  // style_array(26) needs to provoke the answer for a too long array. The null at position 11 is
  // an optional field, and position 12, the alignment, is the next one that must be given. That is
  // why nine elements are reported as length 12: positions 9 to 11 can be filled without input,
  // and reading stops at 12.
  static const std::vector<std::string> fields{R"("body")",
                                               R"("Body")",
                                               R"("Serif")",
                                               "400",
                                               "12",
                                               "16",
                                               "0",
                                               "6",
                                               "0",
                                               "0",
                                               "0",
                                               "null",
                                               R"("Justified")",
                                               R"("Off")",
                                               R"({"Rgb":{"r":0,"g":0,"b":0}})",
                                               "false",
                                               "2",
                                               "2",
                                               "false",
                                               R"("Auto")",
                                               "null",
                                               "null",
                                               "null",
                                               "null",
                                               R"("SingleColumn")",
                                               "0"};
  std::string s = "[";
  // n may be at most 26, the size of the list, because the index is not checked. With n = 0 the
  // loop adds nothing and the result is `[]`. The elements keep fixed widths, so the error columns
  // follow from n: nine of them with their commas and the opening bracket take 38 characters,
  // which puts the closing bracket on column 39.
  for (std::size_t i = 0; i < n; ++i) s += (i ? "," : "") + fields[i];
  return s + "]";
}
// What style() looks like once read and written back. Keys come in the record's order and not in
// that of the input, so font_weight stands fourth although the input lacks it. Floats gain a
// decimal part, 12 becoming 12.0, while the weight and the two control counts stay integers. The
// values the input lacks show their defaults: 400, the two 0.0 indents, false, "Auto" and
// "SingleColumn". Optional fields that are none, such as drop_cap, are not written at all, so a
// row that passes them as null expects this same text.
const std::string kStyleWritten =
    R"({"id":"body","name":"Body","font_family":"Frank Ruhl Libre","font_weight":400,)"
    R"("font_size_pt":12.0,"line_height_pt":16.0,"space_before_pt":0.0,"space_after_pt":6.0,)"
    R"("first_line_indent_pt":0.0,"indent_start_pt":0.0,"indent_end_pt":0.0,"alignment":"Justified",)"
    R"("ahalterm_stretch":"Off","color":{"Rgb":{"r":0.0,"g":0.0,"b":0.0}},"keep_with_next":false,)"
    R"("orphan_control":2,"widow_control":2,"force_odd_page":false,"break_before":"Auto",)"
    R"("column_span":"SingleColumn"})";

// The six required keys of an apparatus, then `more`.
std::string apparatus(std::string_view more = "") {
  // Follows the same contract as style(): `more` is empty or begins with a comma. Here 152
  // characters come before it, so `,"id":null`, ten characters long, fails at column 162 and
  // `,"columns":-1` at 165. Since id, columns, column_gap_pt, separator_length_ratio and flow_id
  // are absent, the plain call tests their defaults, and a row can add one of them without a
  // duplicate key.
  return R"({"numbering_scheme":"Arabic","scope":"PerPage","continuous_numbering":false,)"
         R"("separator_rule_width_pt":0.5,"space_above_pt":6,"max_band_height_ratio":0.4)" +
         std::string(more) + "}";
}
// Four values here are not in the input and come from the reader: the id "footnote", one column,
// the gap of 12.0 and the ratio 0.33. flow_id is left out because it is none, so a reader that
// filled it from the id would add a key and break the rows that expect this text.
const std::string kApparatusWritten =
    R"({"id":"footnote","columns":1,"column_gap_pt":12.0,"numbering_scheme":"Arabic",)"
    R"("scope":"PerPage","continuous_numbering":false,"separator_rule_width_pt":0.5,)"
    R"("separator_length_ratio":0.33,"space_above_pt":6.0,"max_band_height_ratio":0.4})";
// The first n fields of an apparatus in array form.
std::string apparatus_array(std::size_t n) {
  // Nineteen entries for a record of 18, the last null being the surplus one. The given values
  // differ from the defaults on purpose of the test: "notes" against "footnote", 2 columns against
  // 1, a gap of 10 against 12 and a ratio of 0.25 against 0.33, so the fifteen-element row shows
  // that each was read from its own position. With twelve elements the array ends after 0.5;
  // position 12 takes its default, position 13 has none, and the reported length is 13.
  static const std::vector<std::string> fields{
      R"("notes")", "null", "null", "2",           "10",
      "null",       "null", "null", R"("Arabic")", R"("PerSection")",
      "true",       "0.5",  "0.25", "6",           "0.4",
      "null",       "null", "null", "null"};
  std::string s = "[";
  // The same building step as in style_array, here with n at most 19. Eight elements end just
  // before the first required position, which is why both they and the empty array are reported as
  // length 8.
  for (std::size_t i = 0; i < n; ++i) s += (i ? "," : "") + fields[i];
  return s + "]";
}

// Serves as input and as expected output, so it must stay exactly as the writer spells it, with
// 18.0 and not 18. The row with the undeclared key `enabled` cuts off the final brace, appends the
// key and closes the object again; the expected text is this string unchanged, which shows the
// extra key was skipped. The closing brace therefore has to remain the last character.
const std::string kHeader =
    R"({"recto_rule":"CurrentSectionTitle","verso_rule":"DocumentTitle","recto_folio":"OuterMargin",)"
    R"("verso_folio":"OuterMargin","numbering_scheme":"Arabic","style_id":"header",)"
    R"("suppress_on_first_page_of_section":true,"height_pt":18.0})";
// Left without its closing bracket so that the rows can choose the length. Adding `]` gives the
// full eight elements and `,0]` gives nine. Cutting at the last comma drops the height and leaves
// seven: 89 characters remain, so the bracket falls on column 90. The cut relies on the last
// element being a plain number with no comma inside it.
const std::string kHeaderArray =
    R"(["CurrentSectionTitle","DocumentTitle","OuterMargin","OuterMargin","Arabic","header",true,18)";

// Unlike a paragraph style, this record writes its empty options as null, so a style with just an
// id and a name still shows eleven keys. The twelfth field, font_scale, is missing from the text
// when it is none. In array form it sits at position 4, between font_size_pt and bold, which is
// why the `true` at position 5 of the twelve-element row comes back as bold, and why four elements
// are reported as length 5.
const std::string kCharacterStyleWritten =
    R"({"id":"c1","name":"x","font_family":null,"font_size_pt":null,"bold":null,"italic":null,)"
    R"("tracking_em":null,"color":null,"baseline_shift_pt":null,"masoretic_variant":null,)"
    R"("opentype_features":null})";

// How short an array may be, and what each record names when it is shorter.
INSTANTIATE_TEST_SUITE_P(
    ArrayLengths, RecordRoads,
    ::testing::Values(
        // A character style takes exactly twelve elements; font_scale alone may
        // be left off, so four elements are short for bold, like five.
        Case{"CharacterStyle", "[]",
             "invalid length 0, expected struct CharacterStyle with 12 elements at line 1 column 2",
             ""},
        Case{
            "CharacterStyle", R"(["c1","x",null])",
            "invalid length 3, expected struct CharacterStyle with 12 elements at line 1 column 15",
            ""},
        Case{
            "CharacterStyle", R"(["c1","x",null,null])",
            "invalid length 5, expected struct CharacterStyle with 12 elements at line 1 column 20",
            ""},
        Case{
            "CharacterStyle", R"(["c1","x",null,null,null])",
            "invalid length 5, expected struct CharacterStyle with 12 elements at line 1 column 25",
            ""},
        Case{"CharacterStyle", R"(["c1","x",)" + repeated(9, "null") + "]",
             "invalid length 11, expected struct CharacterStyle with 12 elements at line 1 column "
             "55",
             ""},
        Case{"CharacterStyle", R"(["c1","x",null,null,null,true,)" + repeated(6, "null") + "]",
             R"(ok {"id":"c1","name":"x","font_family":null,"font_size_pt":null,"bold":true,)"
             R"("italic":null,"tracking_em":null,"color":null,"baseline_shift_pt":null,)"
             R"("masoretic_variant":null,"opentype_features":null})",
             ""},
        Case{"CharacterStyle", R"(["c1","x",)" + repeated(11, "null") + "]",
             "trailing characters at line 1 column 61",
             "invalid length 13, expected fewer elements in array"},
        // A paragraph style: font_weight at 3 takes 400 and counts, so three
        // elements are short for 4; 9 to 11 elements are short for 12.
        Case{"ParagraphStyle", "[]",
             "invalid length 0, expected struct ParagraphStyle with 25 elements at line 1 column 2",
             ""},
        Case{
            "ParagraphStyle", R"(["s","n","f"])",
            "invalid length 4, expected struct ParagraphStyle with 25 elements at line 1 column 13",
            ""},
        Case{"ParagraphStyle", style_array(9),
             "invalid length 12, expected struct ParagraphStyle with 25 elements at line 1 column "
             "39",
             ""},
        Case{"ParagraphStyle", style_array(11),
             "invalid length 12, expected struct ParagraphStyle with 25 elements at line 1 column "
             "43",
             ""},
        Case{"ParagraphStyle", style_array(17),
             "invalid length 17, expected struct ParagraphStyle with 25 elements at line 1 column "
             "102",
             ""},
        Case{
            "ParagraphStyle", style_array(18),
            R"(ok {"id":"body","name":"Body","font_family":"Serif","font_weight":400,"font_size_pt":12.0,)"
            R"("line_height_pt":16.0,"space_before_pt":0.0,"space_after_pt":6.0,"first_line_indent_pt":0.0,)"
            R"("indent_start_pt":0.0,"indent_end_pt":0.0,"alignment":"Justified","ahalterm_stretch":"Off",)"
            R"("color":{"Rgb":{"r":0.0,"g":0.0,"b":0.0}},"keep_with_next":false,"orphan_control":2,)"
            R"("widow_control":2,"force_odd_page":false,"break_before":"Auto","column_span":"SingleColumn"})",
            ""},
        Case{"ParagraphStyle", style_array(26), "trailing characters at line 1 column 153",
             "invalid length 26, expected fewer elements in array"},
        // An apparatus: every field up to 8 may be left off; 12 takes 0.33.
        Case{"FootnoteApparatusConfig", "[]",
             "invalid length 8, expected struct FootnoteApparatusConfig with 18 elements at line 1 "
             "column 2",
             ""},
        Case{"FootnoteApparatusConfig", apparatus_array(8),
             "invalid length 8, expected struct FootnoteApparatusConfig with 18 elements at line 1 "
             "column 39",
             ""},
        Case{
            "FootnoteApparatusConfig", apparatus_array(10),
            "invalid length 10, expected struct FootnoteApparatusConfig with 18 elements at line 1 "
            "column 61",
            ""},
        Case{
            "FootnoteApparatusConfig", apparatus_array(12),
            "invalid length 13, expected struct FootnoteApparatusConfig with 18 elements at line 1 "
            "column 70",
            ""},
        Case{
            "FootnoteApparatusConfig", apparatus_array(14),
            "invalid length 14, expected struct FootnoteApparatusConfig with 18 elements at line 1 "
            "column 77",
            ""},
        Case{"FootnoteApparatusConfig", apparatus_array(15),
             R"(ok {"id":"notes","columns":2,"column_gap_pt":10.0,"numbering_scheme":"Arabic",)"
             R"("scope":"PerSection","continuous_numbering":true,"separator_rule_width_pt":0.5,)"
             R"("separator_length_ratio":0.25,"space_above_pt":6.0,"max_band_height_ratio":0.4})",
             ""},
        Case{"FootnoteApparatusConfig", apparatus_array(19),
             "trailing characters at line 1 column 97",
             "invalid length 19, expected fewer elements in array"},
        // A running header has no defaults; a GREP rule needs three elements.
        Case{"Option<RunningHeaderConfig>", "[]",
             "invalid length 0, expected struct RunningHeaderConfig with 8 elements at line 1 "
             "column 2",
             ""},
        Case{"Option<RunningHeaderConfig>", kHeaderArray.substr(0, kHeaderArray.rfind(',')) + "]",
             "invalid length 7, expected struct RunningHeaderConfig with 8 elements at line 1 "
             "column 90",
             ""},
        Case{"Option<RunningHeaderConfig>", kHeaderArray + "]", "ok " + kHeader, ""},
        Case{"Option<RunningHeaderConfig>", kHeaderArray + ",0]",
             "trailing characters at line 1 column 94",
             "invalid length 9, expected fewer elements in array"},
        Case{"GrepRule", "[]",
             "invalid length 0, expected struct GrepRule with 7 elements at line 1 column 2", ""},
        Case{"GrepRule", R"(["a","b"])",
             "invalid length 2, expected struct GrepRule with 7 elements at line 1 column 9", ""},
        Case{"GrepRule", R"(["a","b","c"])",
             R"(ok {"id":"a","name":"b","pattern":"c","format":{},"enabled":true})", ""},
        Case{"GrepRule", R"(["a","b","c",null,{},true,null,null])",
             "trailing characters at line 1 column 32",
             "invalid length 8, expected fewer elements in array"}));

// The defaults of an absent key, the nulls that stand for none and those that
// do not, and the undeclared keys that are skipped.
INSTANTIATE_TEST_SUITE_P(
    ObjectForms, RecordRoads,
    ::testing::Values(
        Case{"ParagraphStyle", style(), "ok " + kStyleWritten, ""},
        Case{
            "ParagraphStyle",
            style(
                R"(,"direction":null,"drop_cap":null,"optical_margin":null,"last_line_constraint":null,)"
                R"("opentype_features":null,"bold":true)"),
            "ok " + kStyleWritten, ""},
        Case{"ParagraphStyle", "{}", "missing field `id` at line 1 column 2", ""},
        Case{"ParagraphStyle", style(R"(,"font_weight":null)"),
             "invalid type: null, expected u16 at line 1 column 325", ""},
        Case{"ParagraphStyle", style(R"(,"font_weight":70000)"),
             "invalid value: integer `70000`, expected u16 at line 1 column 326", ""},
        Case{"ParagraphStyle", style(R"(,"indent_start_pt":null)"),
             "invalid type: null, expected f32 at line 1 column 329", ""},
        Case{"ParagraphStyle", style(R"(,"break_before":null)"),
             "expected value at line 1 column 323", "invalid type: null, expected string or map"},
        Case{"ParagraphStyle", style(R"(,"drop_cap":null,"drop_cap":null)"),
             "duplicate field `drop_cap` at line 1 column 333", "ok " + kStyleWritten},
        // Text reads in document order, the tree in key order.
        Case{"ParagraphStyle", R"({"alignment":"Middle","ahalterm_stretch":"Long"})",
             "unknown variant `Middle`, expected one of `Right`, `Left`, `Center`, `Justified` at "
             "line 1 "
             "column 21",
             "unknown variant `Long`, expected one of `Off`, `AutoVariable`, `StaticSwash`"},
        Case{"CharacterStyle", R"({"id":"c1","name":"x"})", "ok " + kCharacterStyleWritten, ""},
        Case{"CharacterStyle",
             R"({"id":"c1","name":"x","masoretic_variant":null,"underline":true,"font_weight":7})",
             "ok " + kCharacterStyleWritten, ""},
        Case{"CharacterStyle", R"({"name":"x"})", "missing field `id` at line 1 column 12", ""},
        Case{"CharacterStyle", R"({"id":"c1"})", "missing field `name` at line 1 column 11", ""},
        Case{
            "CharacterStyle", R"({"id":"c1","name":"x","bold":true,"bold":false})",
            "duplicate field `bold` at line 1 column 40",
            R"(ok {"id":"c1","name":"x","font_family":null,"font_size_pt":null,"bold":false,"italic":null,)"
            R"("tracking_em":null,"color":null,"baseline_shift_pt":null,"masoretic_variant":null,)"
            R"("opentype_features":null})"},
        Case{
            "CharacterStyle", R"({"id":"c1","name":"x","masoretic_variant":"zeira"})",
            "unknown variant `zeira`, expected one of `Regular`, `Rabbatai`, `Zeira`, `Teluyah` at "
            "line 1 column 49",
            ""},
        Case{"CharacterStyle", R"({"name":5,"bold":"yes","id":"c1"})",
             "invalid type: integer `5`, expected a string at line 1 column 9",
             R"(invalid type: string "yes", expected a boolean)"},
        Case{"CharacterStyle", "5",
             "invalid type: integer `5`, expected struct CharacterStyle at line 1 column 1", ""},
        Case{"FootnoteApparatusConfig", apparatus(), "ok " + kApparatusWritten, ""},
        Case{"FootnoteApparatusConfig",
             apparatus(
                 R"(,"flow_id":null,"numbering_style":"hebrew","max_height_ratio":0.5,"Id":"x",)"
                 R"("draw_separator_rule":true,"name":"Notes")"),
             "ok " + kApparatusWritten, ""},
        Case{"FootnoteApparatusConfig", "{}", "missing field `numbering_scheme` at line 1 column 2",
             ""},
        Case{"FootnoteApparatusConfig", apparatus(R"(,"id":null)"),
             "invalid type: null, expected a string at line 1 column 162", ""},
        Case{"FootnoteApparatusConfig", apparatus(R"(,"columns":-1)"),
             "invalid value: integer `-1`, expected u32 at line 1 column 165", ""},
        Case{"FootnoteApparatusConfig", apparatus(R"(,"columns":2.5)"),
             "invalid type: floating point `2.5`, expected u32 at line 1 column 166", ""},
        Case{"FootnoteApparatusConfig",
             R"({"numbering_scheme":"Arabic","scope":"PerPage","continuous_numbering":false,)"
             R"("separator_rule_width_pt":0.5,"space_above_pt":6,"max_height_ratio":0.4})",
             "missing field `max_band_height_ratio` at line 1 column 148", ""},
        Case{"FootnoteApparatusConfig", apparatus(R"(,"title":5,"columns":true)"),
             "invalid type: integer `5`, expected a string at line 1 column 162",
             "invalid type: boolean `true`, expected u32"},
        Case{"Option<RunningHeaderConfig>", " null", "ok null", ""},
        Case{"Option<RunningHeaderConfig>",
             kHeader.substr(0, kHeader.size() - 1) + R"(,"enabled":false})", "ok " + kHeader, ""},
        Case{"Option<RunningHeaderConfig>", "{}", "missing field `recto_rule` at line 1 column 2",
             ""},
        Case{"Option<RunningHeaderConfig>", "5",
             "invalid type: integer `5`, expected struct RunningHeaderConfig at line 1 column 1",
             ""},
        Case{"Option<RunningHeaderConfig>", R"({"style_id":null})",
             "invalid type: null, expected a string at line 1 column 16", ""},
        Case{"Option<RunningHeaderConfig>", R"({"recto_folio":"Outer"})",
             "unknown variant `Outer`, expected one of `OuterMargin`, `InnerSpine`, `Centered`, "
             "`Omit` "
             "at line 1 column 22",
             ""},
        Case{"GrepRule", R"({"id":"r","name":"n","pattern":"("})",
             R"(ok {"id":"r","name":"n","pattern":"(","format":{},"enabled":true})", ""},
        Case{
            "GrepRule",
            R"({"id":"r","name":"n","pattern":"x","Enabled":false,"format":[null,"Serif"]})",
            R"(ok {"id":"r","name":"n","pattern":"x","format":{"font_family":"Serif"},"enabled":true})",
            ""},
        Case{"GrepRule", R"({"id":"r","name":"n"})", "missing field `pattern` at line 1 column 21",
             ""},
        Case{"GrepRule", R"({"enabled":null})",
             "invalid type: null, expected a boolean at line 1 column 15", ""},
        Case{"GrepRule", R"({"enabled":1})",
             "invalid type: integer `1`, expected a boolean at line 1 column 12", ""},
        Case{"GrepRule", R"({"format":null})",
             "invalid type: null, expected struct CharacterFormat at line 1 column 14", ""},
        Case{"GrepRule", R"({"pattern":null,"id":"r"})",
             "invalid type: null, expected a string at line 1 column 15", ""},
        Case{"GrepRule", R"({"target_style_id":null,"target_style_id":"s"})",
             "duplicate field `target_style_id` at line 1 column 41", "missing field `id`"},
        Case{"GrepRule", R"({"name":7,"format":7})",
             "invalid type: integer `7`, expected a string at line 1 column 9",
             "invalid type: integer `7`, expected struct CharacterFormat"}));

// The lists: an array only, elements kept in order, the first bad element
// failing the whole list.
INSTANTIATE_TEST_SUITE_P(
    Lists, RecordRoads,
    ::testing::Values(
        Case{"Vec<CharacterStyle>", "[]", "ok []", ""},
        Case{"Vec<ParagraphStyle>", "null",
             "invalid type: null, expected a sequence at line 1 column 4", ""},
        Case{"Vec<GrepRule>", "{}", "invalid type: map, expected a sequence at line 1 column 0",
             ""},
        // Written back without flow_id: the list leaves it none.
        Case{"Vec<FootnoteApparatusConfig>", "[" + apparatus() + "]",
             "ok [" + kApparatusWritten + "]", ""},
        Case{"Vec<FootnoteApparatusConfig>", "[null]",
             "invalid type: null, expected struct FootnoteApparatusConfig at line 1 column 5", ""},
        Case{"Vec<ParagraphStyle>", "[null]",
             "invalid type: null, expected struct ParagraphStyle at line 1 column 5", ""},
        Case{"Vec<GrepRule>", R"([["a","b","c"],["a","b","c",null,{},false]])",
             R"(ok [{"id":"a","name":"b","pattern":"c","format":{},"enabled":true},)"
             R"({"id":"a","name":"b","pattern":"c","format":{},"enabled":false}])",
             ""},
        Case{"Vec<CharacterStyle>", R"([{"id":"a","name":"x"},{"id":"a"},{"id":"b","name":"y"}])",
             "missing field `name` at line 1 column 33", ""},
        // The apparatuses of the front end's own form lack the required keys.
        Case{
            "Vec<FootnoteApparatusConfig>",
            R"([{"id":"notes","name":"Notes","numbering_style":"hebrew","columns":2,"column_gap_pt":12,)"
            R"("max_height_ratio":0.4,"draw_separator_rule":true,"separator_length_ratio":0.33}])",
            "missing field `numbering_scheme` at line 1 column 168", ""}));

// An absent flow_id stays none on every road: no apparatus is tied to a flow
// named "footnote" unless it says so.
TEST(FootnoteApparatusJson, AnAbsentFlowIdIsNoneOnEveryRoad) {
  // No argument is passed, so the text has neither an id nor a flow_id. The id then takes its
  // default "footnote", the very name that must not leak into flow_id.
  const std::string text = apparatus();
  auto tree = json::parse_value_tree(text);
  // Checked before the tree is dereferenced below; an ASSERT ends the test here, where an EXPECT
  // would run on into a value that is not there.
  ASSERT_TRUE(tree);
  // The three roads are called directly instead of through the runners, because a runner compares
  // displayed text, and the display leaves out a flow_id that is none. Here the member itself can
  // be looked at.
  const auto from_core = read_document_text<FootnoteApparatusReader>(text);
  const auto from_text = json::read_text<FootnoteApparatusReader>(text);
  const auto from_tree = json::read_tree<FootnoteApparatusReader>(*tree);
  // All three results must hold a value before the loop takes the address of what is inside them.
  ASSERT_TRUE(from_core && from_text && from_tree);
  // Pointers avoid copying the three records, which outlive the loop as locals of the test. EXPECT
  // is used inside so that a mismatch on one road does not hide the state of the others.
  for (const FootnoteApparatusConfig* a : {&*from_core, &*from_text, &*from_tree}) {
    EXPECT_EQ(a->id, "footnote");
    // The point of the test: the id has been filled in, and the flow is still none instead of a
    // copy of it.
    EXPECT_EQ(a->flow_id, std::nullopt);
    EXPECT_EQ(a->columns, 1u);
    EXPECT_EQ(a->column_gap_pt, 12.0f);
    // The f suffix matters: 0.33 has no exact binary form, so the float read from the default
    // would not equal the double 0.33. For 12 the two types agree exactly.
    EXPECT_EQ(a->separator_length_ratio, 0.33f);
  }
}

}  // namespace
