// The records of the document body (sections, flows, paragraphs, spans,
// character formats, style patches and the layout records they carry) on
// the three roads: one row per input, what the core text road, the package
// text road and the value tree road give.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "road_cases.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/core/styles_json.hpp"
#include "vmr/json/road.hpp"

namespace {

using namespace vmr::core;
namespace json = vmr::json;

using road_cases::Case;
using road_cases::Road;
using road_cases::run;
using road_cases::Runner;

// A reader wrapped in this turns the literal null into "none" and hands other input to R, so
// errors from the inner record come through under the inner record's own name. " null" gives "ok
// null", while "5" for a drop cap gives "expected struct DropCapConfig". A literal that merely
// starts like null is a syntax error: "nul" ends too early, "nulx" fails at column 4.
template <class R>
using Opt = json::Optional<R>;
// Reads a sequence of R, and unlike Opt it refuses null with "expected a sequence". The two nest,
// so Opt<Vec<...>> tells null ("ok null") from an empty list ("ok []"). An error's column counts
// the characters consumed so far: "{}" given for a list is refused before its brace is taken,
// hence column 0, while in "[7]" the bad element has been read, hence column 2.
template <class R>
using Vec = json::List<R>;

// Maps the type name written in a test row to the function that reads and writes that type on a
// chosen road. The names are plain lookup keys and must match the rows' spelling exactly, since
// the callers use at(), which throws on an unknown name. BodyF32Fields and BodyNesting take their
// runners from here too, so renaming a key means changing those tests as well as the rows.
const std::map<std::string, Runner>& runners() {
  // Built on the first call and kept to the end of the program, so a reference to one of its
  // entries stays valid; BodyNesting holds one across several calls. A record that needs testing
  // both alone and in a list has two entries, since the wrapper changes what null and the outer
  // brackets mean.
  static const std::map<std::string, Runner> m{
      {"SectionNode", run<SectionNodeReader>},
      {"Vec<SectionNode>", run<Vec<SectionNodeReader>>},
      {"Flow", run<FlowReader>},
      {"Vec<Flow>", run<Vec<FlowReader>>},
      {"ParagraphNode", run<ParagraphNodeReader>},
      {"Vec<ParagraphNode>", run<Vec<ParagraphNodeReader>>},
      {"TextSpan", run<TextSpanReader>},
      {"Vec<TextSpan>", run<Vec<TextSpanReader>>},
      {"CharacterFormat", run<CharacterFormatReader>},
      {"ParagraphStyle", run<ParagraphStyleReader>},
      {"StylePatch", run<StylePatchReader>},
      {"Vec<StylePatch>", run<Vec<StylePatchReader>>},
      {"Option<Vec<OpenTypeFeatureSetting>>", run<Opt<Vec<OpenTypeFeatureReader>>>},
      {"Option<Vec<f32>>", run<Opt<Vec<json::F32>>>},
      {"Option<DropCapConfig>", run<Opt<DropCapReader>>},
      {"Option<OpticalMarginConfig>", run<Opt<OpticalMarginReader>>},
      {"Option<LastLineConstraintConfig>", run<Opt<LastLineConstraintReader>>},
      {"Option<LayoutLockOverrides>", run<Opt<LayoutLockReader>>},
      {"Option<ImageAttachment>", run<Opt<ImageAttachmentReader>>},
      {"Option<OrnamentRef>", run<Opt<OrnamentRefReader>>},
  };
  // Returned by const reference, so callers share the one table and can't add to it; a new type
  // has to be entered in the initializer above.
  return m;
}

// Holds no state: a row carries the type name, the input and the expected answer, and the suites
// below differ just in their rows. A fourth string is the value tree road's own answer. It is
// given where the roads part, as with a repeated key, an array that is too long, or two bad fields
// met in a different order, and also for syntax errors such as "trailing comma", which keep their
// position on the tree road.
class BodyRoads : public ::testing::TestWithParam<Case> {};

// An expected answer starting with "ok " is the record written back after reading, so a row checks
// the reader and the writer together, including which defaults are filled in and which empty
// fields are left out. An answer without that prefix is the error message. It ends in the position
// where the text reader stood: the closing brace for a missing field, the closing quote for an
// unknown variant or a repeated key, the last digit for a bad number.
TEST_P(BodyRoads, GiveTheExpectedAnswer) {
  road_cases::expect_roads(runners().at(GetParam().type), GetParam());
}

// A well-formed id of 26 characters, the length the id reader demands. With its quotes it fills 28
// columns, and many expected positions below count on that, so an id of another length would shift
// them. It is in upper case because that is how ids are written back: the paragraph row that gives
// the same id in lower case expects this spelling in its answer.
constexpr const char* kU = "01HWQ0MK000003000000000001";
// Gives the quoted id followed by `rest` unchanged. The caller puts the opening "[" or "{\"id\":"
// in front, and `rest` has to bring its own leading comma and the closing bracket. For example "["
// + u("]") is 1 + 28 + 1 = 30 characters, which is why the section array holding just an id fails
// at column 30.
std::string u(std::string_view rest) {
  // The object form puts 6 characters before the quoted id, so `rest` starts at column 35 there.
  // With `,"page_style":"p"}` as the rest, 34 + 17 + 1 gives column 52, the closing brace where
  // the missing `name` is reported. The array form puts one character in front, and its rest
  // starts at column 30.
  return std::string("\"") + kU + "\"" + std::string(rest);
}

}  // namespace

namespace {

// The writer puts out the anchor record with its four empty maps even if the input had no
// "anchors" key, so the expected sections must contain it. The fragment has no comma at either
// end; the strings that embed it supply both. It must be defined before kBareSection, whose
// initializer reads it, because namespace-scope strings in one source file are built in the order
// of their definitions.
const std::string kEmptyAnchors =
    R"("anchors":{"anchors":{},"primary_node_to_anchors":{},"anchor_to_commentaries":{},"commentary_to_anchor":{}})";
// What a section with just its four required fields reads as. The five optional values
// (layout_kind, column_proportions, expansion_flow_id, column_count, column_gutter_pt) are left
// out of the output when they are none, while the anchors, the two flags, the page break mode and
// the column distribution are written with their defaults. The object form, the four-element array
// and the forms with explicit nulls must all give this same string. A new section field with a
// written default has to be added here.
const std::string kBareSection =
    std::string(R"(ok {"id":")") + kU + R"(","name":"","page_style":"p","flows":[],)" +
    kEmptyAnchors +
    R"(,"start_on_odd_page":false,"page_break_mode":"Auto","column_distribution":"Balanced","draw_column_rule":false})";

// Sections: the list, the required four, the defaults, the array form's lengths.
INSTANTIATE_TEST_SUITE_P(
    Sections, BodyRoads,
    ::testing::Values(
        Case{"Vec<SectionNode>", "[]", "ok []"},
        Case{"Vec<SectionNode>", "null",
             "invalid type: null, expected a sequence at line 1 column 4"},
        Case{"Vec<SectionNode>", R"(["s"])",
             "invalid type: string \"s\", expected struct SectionNode at line 1 column 4"},
        Case{"SectionNode", "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[]})"),
             kBareSection},
        Case{"SectionNode", "[" + u(R"(,"","p",[]])"), kBareSection},
        // Null for the five optional values is none; the other defaults refuse null.
        Case{
            "SectionNode",
            "{\"id\":" +
                u(R"(,"name":"","page_style":"p","flows":[],"layout_kind":null,"column_proportions":null,)"
                  R"("expansion_flow_id":null,"column_count":null,"column_gutter_pt":null})"),
            kBareSection},
        Case{"SectionNode", "[" + u(R"(,"","p",[],null,null,null])"), kBareSection},
        Case{"SectionNode", R"({"id":"01HWQ0MK000003000000000001","page_style":"p"})",
             "missing field `name` at line 1 column 52"},
        Case{"SectionNode", "{}", "missing field `id` at line 1 column 2"},
        Case{"SectionNode", "[]",
             "invalid length 0, expected struct SectionNode with 14 elements at line 1 column 2"},
        Case{"SectionNode", "[" + u("]"),
             "invalid length 1, expected struct SectionNode with 14 elements at line 1 column 30"},
        Case{"SectionNode", "[" + u(R"(,"n","p"])"),
             "invalid length 3, expected struct SectionNode with 14 elements at line 1 column 38"},
        Case{
            "SectionNode",
            "[" +
                u(R"(,"n","p",[],null,null,null,{"anchors":{},"primary_node_to_anchors":{},)"
                  R"("anchor_to_commentaries":{},"commentary_to_anchor":{}},false,"Auto",null,null,)"
                  R"("Balanced",false,1])"),
            "trailing characters at line 1 column 195",
            "invalid length 15, expected fewer elements in array"},
        Case{"SectionNode", "[" + u(R"(,"n","p",[],null,null,null,null])"),
             "invalid type: null, expected struct MultiFlowAnchorMap at line 1 column 60"},
        Case{"SectionNode",
             "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[],"start_on_odd_page":null})"),
             "invalid type: null, expected a boolean at line 1 column 97"},
        Case{"SectionNode",
             "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[],"draw_column_rule":null})"),
             "invalid type: null, expected a boolean at line 1 column 96"},
        Case{"SectionNode",
             "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[],"page_break_mode":null})"),
             "expected value at line 1 column 92", "invalid type: null, expected string or map"},
        Case{
            "SectionNode",
            "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[],"column_distribution":null})"),
            "expected value at line 1 column 96", "invalid type: null, expected string or map"},
        Case{"SectionNode",
             "{\"id\":" +
                 u(R"(,"name":"","page_style":"p","flows":[],"page_break_mode":"odd_page"})"),
             "unknown variant `odd_page`, expected one of `Auto`, `Page`, `OddPage`, `EvenPage` at "
             "line 1 column 101"},
        Case{"SectionNode",
             "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[],"column_count":-1})"),
             "invalid value: integer `-1`, expected usize at line 1 column 90"},
        Case{"SectionNode",
             "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[],"column_count":2.0})"),
             "invalid type: floating point `2.0`, expected usize at line 1 column 91"},
        Case{
            "SectionNode",
            "{\"id\":" + u(R"(,"name":"","page_style":"p","flows":[],"column_proportions":["1"]})"),
            "invalid type: string \"1\", expected f32 at line 1 column 98"},
        // Repeated keys exist only in text; the tree keeps the last value.
        Case{
            "SectionNode",
            "{\"id\":" +
                u(R"(,"layout_kind":null,"layout_kind":"x","name":"","page_style":"p","flows":[]})"),
            "duplicate field `layout_kind` at line 1 column 67",
            std::string(R"(ok {"id":")") + kU +
                R"(","name":"","page_style":"p","flows":[],"layout_kind":"x",)" + kEmptyAnchors +
                R"(,"start_on_odd_page":false,"page_break_mode":"Auto","column_distribution":"Balanced","draw_column_rule":false})"},
        // The value tree visits keys sorted: "flows" before "name".
        Case{"SectionNode", "{\"id\":" + u(R"(,"name":5,"page_style":"p","flows":"x"})"),
             "invalid type: integer `5`, expected a string at line 1 column 43",
             "invalid type: string \"x\", expected a sequence"},
        Case{"SectionNode",
             R"({"id":"01HWQ0MK00000300000000000","name":"","page_style":"p","flows":[]})",
             "ULID string must be 26 characters long at line 1 column 33"},
        Case{"SectionNode",
             "{\"id\":" + u(R"(,"Name":"","page_style":"p","flows":[],"title":{"a":[1]}})"),
             "missing field `name` at line 1 column 91"}));

}  // namespace

namespace {

// The writer treats the two lists differently: an empty "style_patches" is written as [], while
// empty "spans" are left out, along with the optional fields that are none. The four-element
// array, the object with four keys, the object with explicit nulls and the full twelve-element
// array therefore all come back as this string. The first four fields are required, so an array of
// three fails with "invalid length 3"; the lists may be missing but may not be null.
const std::string kBareParagraph =
    std::string(R"(ok {"id":")") + kU +
    R"(","index":"a0","style_id":"default-body","text":"text","style_patches":[]})";

// Flows and paragraphs: required keys in order, the lists that refuse null,
// the optional fields that take it, and the array forms' lengths.
INSTANTIATE_TEST_SUITE_P(
    FlowsAndParagraphs, BodyRoads,
    ::testing::Values(
        Case{"Vec<Flow>", "[]", "ok []"},
        Case{"Vec<Flow>", R"([{"id":"main","flow_type":"Main","paragraphs":[]}])",
             R"(ok [{"id":"main","flow_type":"Main","paragraphs":[]}])"},
        Case{
            "Vec<Flow>",
            R"([{"id":"main","flow_type":"Main","paragraphs":[],"width_ratio":null,"placement_role":null}])",
            R"(ok [{"id":"main","flow_type":"Main","paragraphs":[]}])"},
        Case{"Vec<Flow>", R"([["main","Main",[]]])",
             R"(ok [{"id":"main","flow_type":"Main","paragraphs":[]}])"},
        Case{
            "Vec<Flow>", R"([["g",{"CommentA":null},[],1,"outer"]])",
            R"(ok [{"id":"g","flow_type":"CommentA","paragraphs":[],"width_ratio":1.0,"placement_role":"outer"}])"},
        Case{"Vec<Flow>", R"([["main","Main"]])",
             "invalid length 2, expected struct Flow with 5 elements at line 1 column 16"},
        Case{"Vec<Flow>", R"([["main","Main",[],0.5,"left",1]])",
             "trailing characters at line 1 column 31",
             "invalid length 6, expected fewer elements in array"},
        Case{"Vec<Flow>", R"([["main","Main",[],0.5,"left",]])",
             "trailing comma at line 1 column 31", "trailing comma at line 1 column 31"},
        Case{"Vec<Flow>", "[null]", "invalid type: null, expected struct Flow at line 1 column 5"},
        Case{"Vec<Flow>", "[7]",
             "invalid type: integer `7`, expected struct Flow at line 1 column 2"},
        Case{"Flow", R"({"id":"main","flow_type":"Main"})",
             "missing field `paragraphs` at line 1 column 32"},
        Case{"Flow", R"({"id":"main","flow_type":"Main","paragraphs":null})",
             "invalid type: null, expected a sequence at line 1 column 49"},
        Case{"Flow", R"({"id":"main","flow_type":"Commentary","paragraphs":[]})",
             "unknown variant `Commentary`, expected one of `Main`, `CommentA`, `CommentB`, "
             "`Footnote` at line 1 column 37"},
        Case{
            "Flow",
            R"({"id":"main","flow_type":"Main","paragraphs":[],"width_ratio":null,"width_ratio":1})",
            "duplicate field `width_ratio` at line 1 column 80",
            R"(ok {"id":"main","flow_type":"Main","paragraphs":[],"width_ratio":1.0})"},
        Case{"Flow", R"({"id":"main","flow_type":"Main","paragraphs":[],"width_ratio":"0.5"})",
             "invalid type: string \"0.5\", expected f32 at line 1 column 67"},
        Case{"Flow", R"({"id":5,"flow_type":"Main","paragraphs":[]})",
             "invalid type: integer `5`, expected a string at line 1 column 7"},
        Case{
            "Flow",
            R"({"id":"","flow_type":"Footnote","paragraphs":[],"width_ratio":-2,"title":{"x":[null]}})",
            R"(ok {"id":"","flow_type":"Footnote","paragraphs":[],"width_ratio":-2.0})"},

        Case{"ParagraphNode", "[" + u(R"(,"a0","default-body","text"])"), kBareParagraph},
        Case{"ParagraphNode",
             "{\"id\":" + u(R"(,"index":"a0","style_id":"default-body","text":"text"})"),
             kBareParagraph},
        Case{
            "ParagraphNode",
            "{\"id\":" +
                u(R"(,"index":"a0","style_id":"default-body","text":"text","overrides":null,"heading_level":null,)"
                  R"("numbering_scheme":null,"number_label":null,"image":null,"ornament":null})"),
            kBareParagraph},
        Case{"ParagraphNode",
             "[" + u(R"(,"a0","default-body","text",[],[],null,null,null,null,null,null])"),
             kBareParagraph},
        Case{
            "ParagraphNode", "[" + u(R"(,"a0","default-body"])"),
            "invalid length 3, expected struct ParagraphNode with 12 elements at line 1 column 50"},
        Case{"ParagraphNode", "[]",
             "invalid length 0, expected struct ParagraphNode with 12 elements at line 1 column 2"},
        Case{"ParagraphNode",
             "[" + u(R"(,"a0","default-body","text",[],[],null,null,null,null,null,null,1])"),
             "trailing characters at line 1 column 94",
             "invalid length 13, expected fewer elements in array"},
        Case{"ParagraphNode",
             "[" + u(R"(,"a0","default-body","text",[],[],null,null,null,null,null,null,])"),
             "trailing comma at line 1 column 94", "trailing comma at line 1 column 94"},
        // A bad id is reported before the length of its short array.
        Case{"ParagraphNode", R"(["p1"])",
             "ULID string must be 26 characters long at line 1 column 6"},
        Case{"ParagraphNode", "[" + u(R"(,"a0","s","t",null])"),
             "invalid type: null, expected a sequence at line 1 column 47"},
        Case{"ParagraphNode", "[" + u(R"(,"a0","s","t",[],null])"),
             "invalid type: null, expected a sequence at line 1 column 50"},
        Case{"ParagraphNode",
             "{\"id\":" + u(R"(,"index":"a0","style_id":"s","text":"t","spans":null})"),
             "invalid type: null, expected a sequence at line 1 column 86"},
        Case{"ParagraphNode", "{\"id\":" + u(R"(,"index":"a0","style_id":"s"})"),
             "missing field `text` at line 1 column 63"},
        Case{"ParagraphNode", "{\"id\":" + u(R"(,"index":"a0"})"),
             "missing field `style_id` at line 1 column 48"},
        Case{"ParagraphNode", "{\"id\":" + u(R"(,"style_id":"s"})"),
             "missing field `index` at line 1 column 50"},
        Case{"ParagraphNode", "{\"id\":" + u(R"(,"index":"a0","style_id":"s","Text":"t"})"),
             "missing field `text` at line 1 column 74"},
        Case{
            "ParagraphNode",
            "{\"id\":" + u(R"(,"index":"a0","style_id":"s","text":"t","image":null,"image":null})"),
            "duplicate field `image` at line 1 column 94",
            std::string(R"(ok {"id":")") + kU +
                R"(","index":"a0","style_id":"s","text":"t","style_patches":[]})"},
        Case{"ParagraphNode",
             "{\"id\":" + u(R"(,"index":"a0","style_id":"s","text":"t","number_label":5})"),
             "invalid type: integer `5`, expected a string at line 1 column 90"},
        // The tree visits "id" first; the text visits "text" first.
        Case{"ParagraphNode", R"({"text":5,"id":"p1","index":"a0","style_id":"s"})",
             "invalid type: integer `5`, expected a string at line 1 column 9",
             "ULID string must be 26 characters long"},
        Case{"ParagraphNode",
             R"({"id":"01HWQ0MK0000030000000000O1","index":"","style_id":"","text":""})",
             "Invalid character in ULID string at line 1 column 34"},
        Case{"ParagraphNode",
             R"({"id":"81HWQ0MK000003000000000001","index":"","style_id":"","text":""})",
             "ULID value exceeds 128 bits at line 1 column 34"},
        // Texts are taken byte for byte: decomposed letters and marks in any order.
        Case{"ParagraphNode",
             "[\"01hwq0mk000003000000000001\",\"\",\"\",\"\\u05b8\\u05d1\\u05bc\"]",
             std::string(R"(ok {"id":")") + kU +
                 "\",\"index\":\"\",\"style_id\":\"\",\"text\":\"\u05b8\u05d1\u05bc\",\"style_"
                 "patches\":[]}"}));

// Spans: exactly three fields, the format required but empty when given as {}.
INSTANTIATE_TEST_SUITE_P(
    Spans, BodyRoads,
    ::testing::Values(
        Case{"Vec<TextSpan>", "[]", "ok []"},
        Case{"Vec<TextSpan>", "null", "invalid type: null, expected a sequence at line 1 column 4"},
        Case{"Vec<TextSpan>", "[null]",
             "invalid type: null, expected struct TextSpan at line 1 column 5"},
        Case{
            "Vec<TextSpan>",
            R"([{"start":5,"end":2,"format":{}},[0,3,{}],{"start":1,"end":9,"format":{},"x":[{}]}])",
            R"(ok [{"start":5,"end":2,"format":{}},{"start":0,"end":3,"format":{}},{"start":1,"end":9,"format":{}}])"},
        Case{"TextSpan", "[0, 4]",
             "invalid length 2, expected struct TextSpan with 3 elements at line 1 column 6"},
        Case{"TextSpan", "[0, 4, {}, 1]", "trailing characters at line 1 column 12",
             "invalid length 4, expected fewer elements in array"},
        Case{"TextSpan", R"({"start":0,"end":4})", "missing field `format` at line 1 column 19"},
        Case{"TextSpan", R"({"end":4})", "missing field `start` at line 1 column 9"},
        Case{"TextSpan", R"({"start":0,"end":4,"format":null})",
             "invalid type: null, expected struct CharacterFormat at line 1 column 32"},
        Case{"TextSpan", R"({"start":0,"start":{"bad"},"end":4,"format":{}})",
             "duplicate field `start` at line 1 column 18", "expected `:` at line 1 column 26"},
        Case{"TextSpan", R"({"start":-1,"end":4,"format":{}})",
             "invalid value: integer `-1`, expected usize at line 1 column 11"},
        Case{"TextSpan", R"({"start":1.5,"end":4,"format":{}})",
             "invalid type: floating point `1.5`, expected usize at line 1 column 12"},
        Case{"TextSpan", R"({"start":0,"end":2.0,"format":{}})",
             "invalid type: floating point `2.0`, expected usize at line 1 column 20"},
        Case{"TextSpan", R"({"start":null,"end":2,"format":{}})",
             "invalid type: null, expected usize at line 1 column 13"},
        Case{"TextSpan", R"({"start":18446744073709551615,"end":0,"format":[]})",
             R"(ok {"start":18446744073709551615,"end":0,"format":{}})"}));

}  // namespace

namespace {

// Character formats: thirteen optional fields, no required key, no short array.
INSTANTIATE_TEST_SUITE_P(
    CharacterFormats, BodyRoads,
    ::testing::Values(
        Case{"CharacterFormat", "{}", "ok {}"}, Case{"CharacterFormat", "[]", "ok {}"},
        Case{"CharacterFormat",
             "[null,null,null,null,null,null,null,null,null,null,null,null,null]", "ok {}"},
        Case{"CharacterFormat",
             "[null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
             "trailing characters at line 1 column 67",
             "invalid length 14, expected fewer elements in array"},
        Case{"CharacterFormat", "null",
             "invalid type: null, expected struct CharacterFormat at line 1 column 4"},
        Case{"CharacterFormat", "5",
             "invalid type: integer `5`, expected struct CharacterFormat at line 1 column 1"},
        Case{"CharacterFormat", R"("b")",
             "invalid type: string \"b\", expected struct CharacterFormat at line 1 column 3"},
        Case{"CharacterFormat", R"({"italic":true})", R"(ok {"italic":true})"},
        Case{"CharacterFormat", R"({"italic":null,"bold":true,"Italic":true,"fontSizePt":[1]})",
             "ok {}"},
        Case{"CharacterFormat", R"({"font_weight":700})", R"(ok {"font_weight":700})"},
        Case{"CharacterFormat", R"({"font_weight":70000})",
             "invalid value: integer `70000`, expected u16 at line 1 column 20"},
        Case{"CharacterFormat", R"({"font_weight":-1})",
             "invalid value: integer `-1`, expected u16 at line 1 column 17"},
        Case{"CharacterFormat", R"({"font_weight":400.5})",
             "invalid type: floating point `400.5`, expected u16 at line 1 column 20"},
        Case{"CharacterFormat", R"({"font_size_pt":12})", R"(ok {"font_size_pt":12.0})"},
        Case{"CharacterFormat", R"({"font_size_pt":[12]})",
             "invalid type: sequence, expected f32 at line 1 column 16"},
        Case{"CharacterFormat", R"({"underline":1})",
             "invalid type: integer `1`, expected a boolean at line 1 column 14"},
        Case{"CharacterFormat", R"({"opentype_features":[]})", R"(ok {"opentype_features":[]})"},
        Case{"CharacterFormat", R"({"opentype_features":null})", "ok {}"},
        Case{"CharacterFormat", R"({"masoretic_variant":"Zeira"})",
             R"(ok {"masoretic_variant":"Zeira"})"},
        Case{"CharacterFormat", R"({"masoretic_variant":"Small"})",
             "unknown variant `Small`, expected one of `Regular`, `Rabbatai`, `Zeira`, `Teluyah` "
             "at line 1 column 28"},
        Case{"CharacterFormat", R"({"character_style_id":""})", R"(ok {"character_style_id":""})"},
        Case{"CharacterFormat", R"({"italic":null,"italic":true})",
             "duplicate field `italic` at line 1 column 23", R"(ok {"italic":true})"},
        Case{"CharacterFormat", R"([null,"Serif"])", R"(ok {"font_family":"Serif"})"},
        Case{"CharacterFormat", R"([null,null,null,null,null,1])",
             "invalid type: integer `1`, expected a boolean at line 1 column 27"},
        // The tree visits "color" before "italic".
        Case{"CharacterFormat", R"({"italic":"x","color":5})",
             "invalid type: string \"x\", expected a boolean at line 1 column 13",
             "invalid type: integer `5`, expected string or map"}));

// Style patches: twenty optional fields; the array form holds at least six.
INSTANTIATE_TEST_SUITE_P(
    StylePatches, BodyRoads,
    ::testing::Values(
        Case{"Vec<StylePatch>", "[]", "ok []"},
        Case{"Vec<StylePatch>", "null",
             "invalid type: null, expected a sequence at line 1 column 4"},
        Case{"Vec<StylePatch>", "[null]",
             "invalid type: null, expected struct StylePatch at line 1 column 5"},
        Case{
            "Vec<StylePatch>", R"([{},{"font_family":null}])",
            R"(ok [{"font_family":null,"font_size_pt":null,"line_height_pt":null,"alignment":null,"tracking_em":null,"color":null},)"
            R"({"font_family":null,"font_size_pt":null,"line_height_pt":null,"alignment":null,"tracking_em":null,"color":null}])"},
        Case{
            "StylePatch",
            R"({"ahalterm_stretch":"Off","keep_with_next":true,"widow_control":3,"name":"x","Color":{"Rgb":1},"bold":[]})",
            R"(ok {"font_family":null,"font_size_pt":null,"line_height_pt":null,"alignment":null,"tracking_em":null,"color":null})"},
        Case{
            "StylePatch", R"([null,12,null,"Right",null,null])",
            R"(ok {"font_family":null,"font_size_pt":12.0,"line_height_pt":null,"alignment":"Right","tracking_em":null,"color":null})"},
        Case{"StylePatch", "[null,null,null,null,null]",
             "invalid length 5, expected struct StylePatch with 20 elements at line 1 column 26"},
        Case{"StylePatch", "[]",
             "invalid length 0, expected struct StylePatch with 20 elements at line 1 column 2"},
        Case{
            "StylePatch", "[null,null,null,null,null,null,700]",
            R"(ok {"font_family":null,"font_size_pt":null,"line_height_pt":null,"alignment":null,"tracking_em":null,"color":null,"font_weight":700})"},
        Case{
            "StylePatch",
            R"(["F",1,2,"Left",0.5,{"Rgb":{"r":1,"g":0,"b":0}},300,3,4,5,6,7,"Ltr",[true],[false],[],[],true,"Page","SpanAllColumns"])",
            R"(ok {"font_family":"F","font_size_pt":1.0,"line_height_pt":2.0,"alignment":"Left","tracking_em":0.5,)"
            R"("color":{"Rgb":{"r":1.0,"g":0.0,"b":0.0}},"font_weight":300,"space_before_pt":3.0,"space_after_pt":4.0,)"
            R"("first_line_indent_pt":5.0,"indent_start_pt":6.0,"indent_end_pt":7.0,"direction":"Ltr",)"
            R"("drop_cap":{"enabled":true,"lines":3,"characters_count":1,"whole_word":true,"font_weight":700,"margin_pt":6.0},)"
            R"("optical_margin":{"enabled":false,"factor":1.0,"protrude_punctuation":true,"protrude_glyphs":true},)"
            R"("last_line_constraint":{"min_width_pt":0.0,"min_width_ratio":0.0,"min_words":0,"balance_slack":false},)"
            R"("opentype_features":[],"force_odd_page":true,"break_before":"Page","column_span":"SpanAllColumns"})"},
        Case{"StylePatch",
             "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
             "null,null,null,null,null]",
             "trailing characters at line 1 column 102",
             "invalid length 21, expected fewer elements in array"},
        Case{
            "StylePatch", R"({"color":null,"color":null})",
            "duplicate field `color` at line 1 column 21",
            R"(ok {"font_family":null,"font_size_pt":null,"line_height_pt":null,"alignment":null,"tracking_em":null,"color":null})"},
        Case{
            "StylePatch", R"({"x":1,"x":2})",
            R"(ok {"font_family":null,"font_size_pt":null,"line_height_pt":null,"alignment":null,"tracking_em":null,"color":null})"},
        Case{"StylePatch", R"({"font_weight":70000})",
             "invalid value: integer `70000`, expected u16 at line 1 column 20"},
        Case{"StylePatch", R"({"drop_cap":{"lines":2}})",
             "missing field `enabled` at line 1 column 23"},
        Case{
            "StylePatch",
            R"({"opentype_features":null,"drop_cap":null,"optical_margin":null,"last_line_constraint":null})",
            R"(ok {"font_family":null,"font_size_pt":null,"line_height_pt":null,"alignment":null,"tracking_em":null,"color":null})"},
        // The tree visits "alignment" before "font_size_pt".
        Case{"StylePatch", R"({"font_size_pt":"x","alignment":"Up"})",
             "invalid type: string \"x\", expected f32 at line 1 column 19",
             "unknown variant `Up`, expected one of `Right`, `Left`, `Center`, `Justified`"}));

}  // namespace

namespace {

// The answer for a drop cap given just "enabled", as {"enabled":true} or as [true]. It records the
// defaults: 3 lines, 1 character, whole word, weight 700, margin 6.0. A default stands in for a
// missing key, not for null, so "margin_pt":null is an error while "font_family":null is accepted
// and left out of the output. An unknown key such as "color" is skipped whatever its value. The
// full style patch row repeats these defaults inside its "drop_cap", so changing one means
// changing both places.
const std::string kCap =
    R"(ok {"enabled":true,"lines":3,"characters_count":1,"whole_word":true,"font_weight":700,"margin_pt":6.0})";
// The answer for layout locks with nothing set, since the record has no required field: both {}
// and [] give it. "Is_Frozen" gives it too, because keys are matched by exact case and an unknown
// key is ignored, leaving "is_frozen" false. "locked_line_breaks" is missing here because it is
// written just when given, yet null is refused for it. A shorter array fills from the front:
// [true,false,true] sets the first three flags and leaves the other fields at these defaults.
const std::string kLocks =
    R"(ok {"keep_lines_together":false,"force_page_break_before":false,"force_page_break_after":false,)"
    R"("force_odd_page_break_before":false,"page_break_mode":"Auto","manual_leading_offset_pt":0.0,"is_frozen":false})";

// The small layout records: features, proportions, drop caps, margins,
// last lines, layout locks. Null is none for each; the records' defaults.
INSTANTIATE_TEST_SUITE_P(
    LayoutSettings, BodyRoads,
    ::testing::Values(
        Case{"Option<Vec<OpenTypeFeatureSetting>>", "null", "ok null"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", " []", "ok []"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", "{}",
             "invalid type: map, expected a sequence at line 1 column 0"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"("liga")",
             "invalid type: string \"liga\", expected a sequence at line 1 column 6"},
        Case{
            "Option<Vec<OpenTypeFeatureSetting>>",
            R"([{"tag":"liga","value":1},["kern",0],{"value":4294967295,"tag":"","note":[1,2]},["liga",2]])",
            R"(ok [{"tag":"liga","value":1},{"tag":"kern","value":0},{"tag":"","value":4294967295},{"tag":"liga","value":2}])"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", "[{}]",
             "missing field `tag` at line 1 column 3"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([{"value":1}])",
             "missing field `tag` at line 1 column 12"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([{"tag":"liga"}])",
             "missing field `value` at line 1 column 15"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([["liga"]])",
             "invalid length 1, expected struct OpenTypeFeatureSetting with 2 elements at line 1 "
             "column 9"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", "[[]]",
             "invalid length 0, expected struct OpenTypeFeatureSetting with 2 elements at line 1 "
             "column 3"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([["liga",1,2]])",
             "trailing characters at line 1 column 12",
             "invalid length 3, expected fewer elements in array"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", "[null]",
             "invalid type: null, expected struct OpenTypeFeatureSetting at line 1 column 5"},
        Case{
            "Option<Vec<OpenTypeFeatureSetting>>", "[5]",
            "invalid type: integer `5`, expected struct OpenTypeFeatureSetting at line 1 column 2"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([["liga",4294967296]])",
             "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([["liga",-1]])",
             "invalid value: integer `-1`, expected u32 at line 1 column 11"},
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([["liga",1.0]])",
             "invalid type: floating point `1.0`, expected u32 at line 1 column 12"},
        // The tree visits "tag" first, the text "value".
        Case{"Option<Vec<OpenTypeFeatureSetting>>", R"([{"value":"x","tag":5}])",
             "invalid type: string \"x\", expected u32 at line 1 column 13",
             "invalid type: integer `5`, expected a string"},

        Case{"Option<Vec<f32>>", "[1, 2.5, 1]", "ok [1.0,2.5,1.0]"},
        Case{"Option<Vec<f32>>", "null", "ok null"},
        Case{"Option<Vec<f32>>", "[0,-1]", "ok [0.0,-1.0]"},
        Case{"Option<Vec<f32>>", "[1, true]",
             "invalid type: boolean `true`, expected f32 at line 1 column 8"},

        Case{"Option<DropCapConfig>", " null", "ok null"},
        Case{"Option<DropCapConfig>", "nul", "EOF while parsing a value at line 1 column 3",
             "EOF while parsing a value at line 1 column 3"},
        Case{"Option<DropCapConfig>", "nulx", "expected ident at line 1 column 4",
             "expected ident at line 1 column 4"},
        Case{"Option<DropCapConfig>", R"({"enabled":true})", kCap},
        Case{"Option<DropCapConfig>", "[true]", kCap},
        Case{"Option<DropCapConfig>", "{}", "missing field `enabled` at line 1 column 2"},
        Case{"Option<DropCapConfig>", R"({"lines":2})",
             "missing field `enabled` at line 1 column 11"},
        Case{"Option<DropCapConfig>", "[]",
             "invalid length 0, expected struct DropCapConfig with 8 elements at line 1 column 2"},
        Case{"Option<DropCapConfig>",
             R"({"enabled":true,"font_family":null,"font_size_pt":null,"color":[1]})", kCap},
        Case{"Option<DropCapConfig>", R"({"enabled":true,"margin_pt":null})",
             "invalid type: null, expected f32 at line 1 column 32"},
        Case{"Option<DropCapConfig>", R"({"enabled":true,"lines":null})",
             "invalid type: null, expected usize at line 1 column 28"},
        Case{"Option<DropCapConfig>", R"({"enabled":true,"lines":2.0})",
             "invalid type: floating point `2.0`, expected usize at line 1 column 27"},
        Case{"Option<DropCapConfig>", R"({"enabled":true,"lines":-1})",
             "invalid value: integer `-1`, expected usize at line 1 column 26"},
        Case{"Option<DropCapConfig>", R"({"enabled":true,"font_weight":70000})",
             "invalid value: integer `70000`, expected u16 at line 1 column 35"},
        Case{"Option<DropCapConfig>", R"({"enabled":true,"font_weight":700.0})",
             "invalid type: floating point `700.0`, expected u16 at line 1 column 35"},
        Case{"Option<DropCapConfig>", R"({"enabled":1})",
             "invalid type: integer `1`, expected a boolean at line 1 column 12"},
        Case{"Option<DropCapConfig>", R"("cap")",
             "invalid type: string \"cap\", expected struct DropCapConfig at line 1 column 5"},
        Case{"Option<DropCapConfig>", "5",
             "invalid type: integer `5`, expected struct DropCapConfig at line 1 column 1"},
        Case{
            "Option<DropCapConfig>",
            R"({"enabled":true,"lines":0,"characters_count":0,"margin_pt":4})",
            R"(ok {"enabled":true,"lines":0,"characters_count":0,"whole_word":true,"font_weight":700,"margin_pt":4.0})"},
        Case{
            "Option<DropCapConfig>", R"({"enabled":true,"font_family":null,"font_family":"F"})",
            "duplicate field `font_family` at line 1 column 48",
            R"(ok {"enabled":true,"lines":3,"characters_count":1,"whole_word":true,"font_family":"F","font_weight":700,"margin_pt":6.0})"},
        Case{"Option<DropCapConfig>", R"({"enabled":true,"whole_word":3,"lines":"x"})",
             "invalid type: integer `3`, expected a boolean at line 1 column 30",
             "invalid type: string \"x\", expected usize"},
        Case{"Option<DropCapConfig>", "[true,3,1,true,null,700,6,null,1]",
             "trailing characters at line 1 column 32",
             "invalid length 9, expected fewer elements in array"},

        Case{
            "Option<OpticalMarginConfig>", R"({"enabled":false})",
            R"(ok {"enabled":false,"factor":1.0,"protrude_punctuation":true,"protrude_glyphs":true})"},
        Case{
            "Option<OpticalMarginConfig>", "[true,2,false]",
            R"(ok {"enabled":true,"factor":2.0,"protrude_punctuation":false,"protrude_glyphs":true})"},
        Case{"Option<OpticalMarginConfig>", R"({"factor":0.5})",
             "missing field `enabled` at line 1 column 14"},
        Case{"Option<OpticalMarginConfig>", R"({"Enabled":true})",
             "missing field `enabled` at line 1 column 16"},
        Case{"Option<OpticalMarginConfig>", "[]",
             "invalid length 0, expected struct OpticalMarginConfig with 4 elements at line 1 "
             "column 2"},
        Case{"Option<OpticalMarginConfig>", R"({"enabled":true,"factor":null})",
             "invalid type: null, expected f32 at line 1 column 29"},
        Case{
            "Option<OpticalMarginConfig>", R"({"enabled":true,"enabled":false})",
            "duplicate field `enabled` at line 1 column 25",
            R"(ok {"enabled":false,"factor":1.0,"protrude_punctuation":true,"protrude_glyphs":true})"},
        Case{
            "Option<OpticalMarginConfig>", "true",
            "invalid type: boolean `true`, expected struct OpticalMarginConfig at line 1 column 4"},

        Case{
            "Option<LastLineConstraintConfig>", "{}",
            R"(ok {"min_width_pt":0.0,"min_width_ratio":0.0,"min_words":0,"balance_slack":false})"},
        Case{
            "Option<LastLineConstraintConfig>", "[]",
            R"(ok {"min_width_pt":0.0,"min_width_ratio":0.0,"min_words":0,"balance_slack":false})"},
        Case{
            "Option<LastLineConstraintConfig>", "[12.5]",
            R"(ok {"min_width_pt":12.5,"min_width_ratio":0.0,"min_words":0,"balance_slack":false})"},
        Case{
            "Option<LastLineConstraintConfig>", "[12.5,0.3,2,true]",
            R"(ok {"min_width_pt":12.5,"min_width_ratio":0.3,"min_words":2,"balance_slack":true})"},
        Case{"Option<LastLineConstraintConfig>", "[12.5,0.3,2,true,1]",
             "trailing characters at line 1 column 18",
             "invalid length 5, expected fewer elements in array"},
        Case{"Option<LastLineConstraintConfig>", R"({"balance_slack":null})",
             "invalid type: null, expected a boolean at line 1 column 21"},
        Case{"Option<LastLineConstraintConfig>", R"({"min_words":2.0})",
             "invalid type: floating point `2.0`, expected usize at line 1 column 16"},
        Case{"Option<LastLineConstraintConfig>", "5",
             "invalid type: integer `5`, expected struct LastLineConstraintConfig at line 1 column "
             "1"},

        Case{"Option<LayoutLockOverrides>", "null", "ok null"},
        Case{"Option<LayoutLockOverrides>", "{}", kLocks},
        Case{"Option<LayoutLockOverrides>", "[]", kLocks},
        Case{"Option<LayoutLockOverrides>", R"({"Is_Frozen":true})", kLocks},
        Case{
            "Option<LayoutLockOverrides>", "[true,false,true]",
            R"(ok {"keep_lines_together":true,"force_page_break_before":false,"force_page_break_after":true,)"
            R"("force_odd_page_break_before":false,"page_break_mode":"Auto","manual_leading_offset_pt":0.0,"is_frozen":false})"},
        Case{
            "Option<LayoutLockOverrides>",
            R"([true,true,true,true,{"OddPage":null},[3,3,1],-2,true])",
            R"(ok {"keep_lines_together":true,"force_page_break_before":true,"force_page_break_after":true,)"
            R"("force_odd_page_break_before":true,"page_break_mode":"OddPage","locked_line_breaks":[3,3,1],)"
            R"("manual_leading_offset_pt":-2.0,"is_frozen":true})"},
        Case{"Option<LayoutLockOverrides>", "[true,true,true,true,\"Auto\",[],0,true,1]",
             "trailing characters at line 1 column 39",
             "invalid length 9, expected fewer elements in array"},
        Case{"Option<LayoutLockOverrides>", R"({"locked_line_breaks":null})",
             "invalid type: null, expected a sequence at line 1 column 26"},
        Case{"Option<LayoutLockOverrides>", R"({"locked_line_breaks":[-2]})",
             "invalid value: integer `-2`, expected usize at line 1 column 25"},
        Case{"Option<LayoutLockOverrides>", R"({"locked_line_breaks":"1"})",
             "invalid type: string \"1\", expected a sequence at line 1 column 25"},
        Case{"Option<LayoutLockOverrides>", R"({"page_break_mode":"oddpage"})",
             "unknown variant `oddpage`, expected one of `Auto`, `Page`, `OddPage`, `EvenPage` at "
             "line 1 column 28"},
        Case{"Option<LayoutLockOverrides>", R"({"page_break_mode":null})",
             "expected value at line 1 column 20", "invalid type: null, expected string or map"},
        Case{"Option<LayoutLockOverrides>", R"({"manual_leading_offset_pt":"2"})",
             "invalid type: string \"2\", expected f32 at line 1 column 31"},
        Case{
            "Option<LayoutLockOverrides>",
            R"({"keep_lines_together":true,"keep_lines_together":true})",
            "duplicate field `keep_lines_together` at line 1 column 49",
            R"(ok {"keep_lines_together":true,"force_page_break_before":false,"force_page_break_after":false,)"
            R"("force_odd_page_break_before":false,"page_break_mode":"Auto","manual_leading_offset_pt":0.0,"is_frozen":false})"},
        Case{"Option<LayoutLockOverrides>", "5",
             "invalid type: integer `5`, expected struct LayoutLockOverrides at line 1 column 1"}));

// The answer for an ornament with its three required fields, the id, width and height; the
// placement falls back to "AfterParagraph", and an asset path or color that is none is left out.
// Widths and heights are f32, so an input of 1 is written as 1.0. In the array form the optional
// asset path sits second: ["o"] reports length 2, not 1, because the missing second element passes
// as none and the reader stops at the missing width, the element with index 2.
const std::string kOrnament =
    R"(ok {"ornament_id":"o","width_pt":1.0,"height_pt":2.0,"placement":"AfterParagraph"})";
// The answer for an image with its five required fields: the alignment falls back to "Justified"
// and a caption that is none is left out. The sizes in points are f32 and gain a ".0", while the
// pixel sizes are u32 and stay whole, so 800.0 or 4294967296 is refused for them. As the five
// required fields come first in the array, ["a.png",1,2,3] reports length 4, the index of the
// first missing one. A null alignment is an error, not a request for the default.
const std::string kImage =
    R"(ok {"asset_path":"a.png","width_pt":1.0,"height_pt":2.0,"intrinsic_width_px":3,"intrinsic_height_px":4,"alignment":"Justified"})";

// Ornaments and images: which fields may be left off the array's end.
INSTANTIATE_TEST_SUITE_P(
    Attachments, BodyRoads,
    ::testing::Values(
        Case{"Option<OrnamentRef>", " null", "ok null"},
        Case{"Option<OrnamentRef>", "nulx", "expected ident at line 1 column 4",
             "expected ident at line 1 column 4"},
        Case{"Option<OrnamentRef>", R"({"ornament_id":"o","width_pt":1,"height_pt":2})", kOrnament},
        Case{"Option<OrnamentRef>",
             R"({"ornament_id":"o","asset_path":null,"color":null,"width_pt":1,"height_pt":2})",
             kOrnament},
        Case{"Option<OrnamentRef>", R"(["o",null,1,2])", kOrnament},
        Case{"Option<OrnamentRef>", R"(["o",null,1,2,null,"AfterParagraph"])", kOrnament},
        Case{"Option<OrnamentRef>", R"(["o"])",
             "invalid length 2, expected struct OrnamentRef with 6 elements at line 1 column 5"},
        Case{"Option<OrnamentRef>", R"(["o",null])",
             "invalid length 2, expected struct OrnamentRef with 6 elements at line 1 column 10"},
        Case{"Option<OrnamentRef>", R"(["o",null,1])",
             "invalid length 3, expected struct OrnamentRef with 6 elements at line 1 column 12"},
        Case{"Option<OrnamentRef>", "[]",
             "invalid length 0, expected struct OrnamentRef with 6 elements at line 1 column 2"},
        Case{"Option<OrnamentRef>", R"(["o",null,1,2,null,"AfterParagraph",1])",
             "trailing characters at line 1 column 37",
             "invalid length 7, expected fewer elements in array"},
        Case{"Option<OrnamentRef>", "{}", "missing field `ornament_id` at line 1 column 2"},
        Case{"Option<OrnamentRef>", R"({"ornament_id":"o","width_pt":1})",
             "missing field `height_pt` at line 1 column 32"},
        Case{"Option<OrnamentRef>", R"({"ornament_id":"o","Width_pt":1,"height_pt":2})",
             "missing field `width_pt` at line 1 column 46"},
        Case{"Option<OrnamentRef>",
             R"({"ornament_id":"o","width_pt":1,"height_pt":2,"placement":null})",
             "expected value at line 1 column 59", "invalid type: null, expected string or map"},
        Case{
            "Option<OrnamentRef>",
            R"({"ornament_id":"o","width_pt":1,"height_pt":2,"placement":{"BeforeParagraph":null}})",
            R"(ok {"ornament_id":"o","width_pt":1.0,"height_pt":2.0,"placement":"BeforeParagraph"})"},
        Case{"Option<OrnamentRef>",
             R"({"ornament_id":"o","width_pt":1,"height_pt":2,"placement":"beforeParagraph"})",
             "unknown variant `beforeParagraph`, expected one of `AfterParagraph`, "
             "`BeforeParagraph`, `SectionHeaderFrame`, "
             "`SectionFooterVignette` at line 1 column 75"},
        Case{"Option<OrnamentRef>", R"({"ornament_id":"o","asset_path":null,"asset_path":"a"})",
             "duplicate field `asset_path` at line 1 column 49", "missing field `width_pt`"},
        Case{"Option<OrnamentRef>", R"({"width_pt":"x","ornament_id":5})",
             "invalid type: string \"x\", expected f32 at line 1 column 15",
             "invalid type: integer `5`, expected a string"},
        Case{"Option<OrnamentRef>", "true",
             "invalid type: boolean `true`, expected struct OrnamentRef at line 1 column 4"},

        Case{
            "Option<ImageAttachment>",
            R"({"asset_path":"a.png","width_pt":1,"height_pt":2,"intrinsic_width_px":3,"intrinsic_height_px":4})",
            kImage},
        Case{
            "Option<ImageAttachment>",
            R"({"asset_path":"a.png","width_pt":1,"height_pt":2,"intrinsic_width_px":3,"intrinsic_height_px":4,"caption":null})",
            kImage},
        Case{"Option<ImageAttachment>", R"(["a.png",1,2,3,4])", kImage},
        Case{"Option<ImageAttachment>", R"(["a.png",1,2,3])",
             "invalid length 4, expected struct ImageAttachment with 7 elements at line 1 column "
             "15"},
        Case{
            "Option<ImageAttachment>", "[]",
            "invalid length 0, expected struct ImageAttachment with 7 elements at line 1 column 2"},
        Case{"Option<ImageAttachment>", R"(["a.png",1,2,3,4,"Left","c",1])",
             "trailing characters at line 1 column 29",
             "invalid length 8, expected fewer elements in array"},
        Case{"Option<ImageAttachment>", "{}", "missing field `asset_path` at line 1 column 2"},
        Case{"Option<ImageAttachment>", R"({"asset_path":null})",
             "invalid type: null, expected a string at line 1 column 18"},
        Case{"Option<ImageAttachment>", R"(["a.png",1,2,3,4,null])",
             "expected value at line 1 column 18", "invalid type: null, expected string or map"},
        Case{"Option<ImageAttachment>", R"(["a.png",-1,2,4294967295,-1])",
             "invalid value: integer `-1`, expected u32 at line 1 column 27"},
        Case{"Option<ImageAttachment>", R"(["a.png",1,2,4294967296,1])",
             "invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
        Case{"Option<ImageAttachment>", R"(["a.png",1,2,800.0,1])",
             "invalid type: floating point `800.0`, expected u32 at line 1 column 18"},
        Case{"Option<ImageAttachment>", R"(["a.png","12",2,8,1])",
             "invalid type: string \"12\", expected f32 at line 1 column 13"},
        Case{"Option<ImageAttachment>", "5",
             "invalid type: integer `5`, expected struct ImageAttachment at line 1 column 1"}));

}  // namespace

namespace {

// The nesting budget runs along the document: the flow list and the flow
// take two levels, and a level at the 128th fails. The value of an unknown
// key takes none on the text roads, which read it over with a stack of their
// own; the tree road builds it, so there it counts.
TEST(BodyF32Fields, NumbersBeyondTheF32RangeAreReadingErrors) {
  // Read as an infinity, such a number could be neither typeset nor saved.
  // A style, a style patch and an image, each with one f32 field given as
  // the number; the style text is the default body style's with its size
  // replaced, so that everything else reads.
  std::string style;
  {
    json::Writer w(style, json::Layout::kCompact);
    // Fatal on failure, because the rest of the test cuts up this text. Taking the style from the
    // writer means that a required field added to the style later reaches this input without a
    // change here.
    ASSERT_TRUE(ParagraphStyleReader::write(w, default_body_style()));
  }
  // The opening quote is part of the search, so a longer key that merely ends in font_size_pt
  // can't match, and the colon makes sure that a key was found rather than a value.
  const std::size_t size_at = style.find("\"font_size_pt\":");
  // Must stop the test: with npos the head would take in the whole text, and the substr(size_end)
  // further down would throw instead of giving a readable failure.
  ASSERT_NE(size_at, std::string::npos);
  // The old number runs up to the next comma, since a JSON number contains none. This relies on
  // the size not being the last field of the style; without a comma after it, size_end would be
  // npos and substr would throw.
  const std::size_t size_end = style.find(',', size_at);
  // The key is put back after the cut, so the head ends exactly where the number begins. Its
  // length is then the count of columns before the number, which the expected position is built
  // from.
  const std::string style_head = style.substr(0, size_at) + "\"font_size_pt\":";
  // Starts with the comma that followed the old number, so head, new number and tail join into
  // valid JSON again.
  const std::string style_tail = style.substr(size_end);
  // A style patch has no required key in its object form, so this one field makes a complete
  // record.
  const std::string patch_head = R"({"font_size_pt":)";
  // The width is put last so that the number under test is followed just by the closing brace. The
  // other four required fields are present, so a number that is accepted can't fail later on a
  // missing field; the alignment and caption may stay away. Object keys are accepted in whatever
  // order they come.
  const std::string image_head =
      R"({"asset_path":"a.png","height_pt":1.0,"intrinsic_width_px":1,"intrinsic_height_px":1,"width_pt":)";
  // One record cut open at its f32 field. The input is head + number + tail, and keeping the head
  // apart lets the test work out the error's column instead of hard-coding one for each record and
  // number.
  struct Field {
    // A key of runners(), spelled exactly as there.
    std::string type;
    std::string head;
    std::string tail;
  };
  // Three different ways to an f32 field: a required field among many, an optional field, and a
  // field of a record behind Opt. The same message is expected from all three, so neither the
  // optional field nor the wrapper may reword or swallow the error.
  const Field fields[] = {{"ParagraphStyle", style_head, style_tail},
                          {"StylePatch", patch_head, "}"},
                          {"Option<ImageAttachment>", image_head, "}"}};
  // The largest finite f32 is about 3.4028e38, so the first two rows lie on either side of it:
  // 3.4e38 still fits and 3.5e38 does not. All four numbers are ordinary finite doubles, so the
  // refusal must come from the narrowing to f32 and not from reading the number. The last row
  // checks that the limit holds for negative values too.
  const struct {
    const char* number;
    // The number as the message quotes it, which is not the input's spelling: "1e39" comes back as
    // 1e+39, because the message prints the parsed value. In each row exactly one of this and
    // `written` is set, and the loop branches on this one.
    const char* refused;  // none: read, and written back as this
    // The short form is expected, so the writer must print the digits that suffice for an f32.
    // Widening 3.4e38 to a double and printing that would give a longer number and fail the search
    // below.
    const char* written;
  } numbers[] = {
      {"3.4e38", nullptr, "3.4e+38"},
      {"3.5e38", "floating point `3.5e+38`", nullptr},
      {"1e39", "floating point `1e+39`", nullptr},
      {"-1e39", "floating point `-1e+39`", nullptr},
  };
  // Three records times four numbers make twelve inputs, and each goes through the three roads.
  for (const Field& f : fields) {
    for (const auto& n : numbers) {
      const std::string input = f.head + n.number + f.tail;
      // The same assertions run for twelve inputs, so a failure's line number alone would not tell
      // which one broke. The trace adds, for example, "StylePatch 1e39" to the failures of this
      // pass and ends with it.
      SCOPED_TRACE(f.type + " " + n.number);
      // The package text road's answer comes first and serves as the base: the other two roads are
      // described by how they differ from it.
      const std::string text = runners().at(f.type)(Road::kText, input);
      if (n.refused) {
        // The part the three roads have in common, for example "invalid value: floating point
        // `1e+39`, expected f32".
        const std::string message = std::string("invalid value: ") + n.refused + ", expected f32";
        // Columns count from 1, so this sum is the column of the number's last character. For the
        // style patch the head `{"font_size_pt":` has 16 characters and "1e39" has 4, giving
        // column 20; the minus sign of "-1e39" moves it to 21. It uses the length of the input's
        // spelling, not that of the longer form quoted in the message.
        const std::string at = " at line 1 column " + std::to_string(f.head.size() + std::strlen(n.number));
        EXPECT_EQ(text, message + at);
        // The core road gives the same message and position and puts its own error prefix in
        // front.
        EXPECT_EQ(runners().at(f.type)(Road::kCore, input), "Serialization error: " + message + at);
        // No position here: the number was already parsed into the tree without trouble, and the
        // range error arises when the record is read from the tree, where columns are no longer
        // known.
        EXPECT_EQ(runners().at(f.type)(Road::kTree, input), message);
      } else {
        // Looks for the number alone, because the answer for the style holds many other fields.
        // The colon ties the match to the start of a value, and since an error message quotes its
        // number in backticks, a refusal can't match by accident.
        EXPECT_NE(text.find(std::string(":") + n.written), std::string::npos) << text;
        // For an accepted number the answers must be equal as whole strings, with no prefix on the
        // core road, so this also compares the record's other fields across the roads.
        EXPECT_EQ(runners().at(f.type)(Road::kCore, input), text);
        EXPECT_EQ(runners().at(f.type)(Road::kTree, input), text);
      }
    }
  }
}

// Uses an unknown key because its value is dropped: the answer stays the same at any accepted
// depth, and just the counting of levels can make a road fail. The outer list and the flow are two
// levels, so 125 brackets reach level 127 and pass everywhere, while 126 reach level 128, which
// the tree road refuses.
TEST(BodyNesting, SkippedValuesTakeNoLevelOnTheTextRoadsOnly) {
  // Builds a list of one flow whose unknown key "x" holds `depth` empty arrays, one inside the
  // other. The text before the first of these brackets is 50 characters long, which the expected
  // column at the end of the test depends on.
  const auto flows = [](int depth) {
    return R"([{"id":"m","flow_type":"Main","paragraphs":[],"x":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}]";
  };
  // The expected answer has no "x", since unknown keys are skipped on reading and so can't be
  // written back.
  const std::string read = R"(ok [{"id":"m","flow_type":"Main","paragraphs":[]}])";
  // A reference into the static table, valid for the whole test.
  const auto& runner = runners().at("Vec<Flow>");
  // The deepest input that the three roads accept alike: 2 + 125 = 127 levels.
  for (const Road road : {Road::kCore, Road::kText, Road::kTree})
    EXPECT_EQ(runner(road, flows(125)), read);
  // Far beyond the limit of the tree road. A text road that counted levels inside a skipped value
  // would fail here, and so would one that changed the answer with depth.
  EXPECT_EQ(runner(Road::kCore, flows(1000)), read);
  EXPECT_EQ(runner(Road::kText, flows(1000)), read);
  // One bracket more than the tree road takes. The column is that of the bracket that goes too
  // deep: 50 characters in front plus 126 brackets is 176. Unlike the range errors above, this one
  // keeps its position on the tree road, because it arises while the text is still being parsed
  // into the tree.
  EXPECT_EQ(runner(Road::kTree, flows(126)), "recursion limit exceeded at line 1 column 176");
}

// Returns the file's bytes unchanged. If the file can't be opened, a failure is recorded and the
// result is an empty string, so a caller has to expect that; the test below then stops at its
// first read.
std::string read_data_file(const std::string& name) {
  // Binary mode keeps line ends as they are on disk. With translation on Windows, the byte
  // comparison at the end of the kitchen sink test would no longer be against the file's true
  // content.
  std::ifstream in(std::string(VMR_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so can't be
  // used in a function that returns a string.
  EXPECT_TRUE(in) << "missing test data " << name;
  // Stream buffer iterators hand over raw characters, white space included, which `in >> s` would
  // skip.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every record and option of the body in one document: the three roads read
// the same document, and the writer gives back the file's bytes.
TEST(BodyKitchenSink, ReadsAlikeOnEveryRoadAndWritesBackItsBytes) {
  // Serves as both the input and the expected output, so the file must be in exactly the form the
  // writer gives: its key order, its spelling of numbers, its omission of empty fields and its
  // white space. An equivalent document laid out differently would fail at the end.
  const std::string text = read_data_file("body_kitchen_sink.json");
  // The core road's document is the one that the others are compared with and the one written
  // back. The three reads are fatal on failure, since their results are dereferenced further down.
  const auto core = read_document_text<DocumentRootReader>(text);
  ASSERT_TRUE(core) << core.error().display();
  // The same root reader as above, entered through the package's own text function, so a
  // difference between the two documents points at the road and not at the record tables.
  const auto package = json::read_text<DocumentRootReader>(text);
  ASSERT_TRUE(package) << package.error().display();
  // Parses the whole text into a value tree first and then reads the records from it. The tree
  // visits keys in sorted order, so this also shows that the result does not depend on the order
  // of the keys in the file.
  const auto tree = json::read_text_through_tree<DocumentRootReader>(text);
  ASSERT_TRUE(tree) << tree.error().display();
  // Not fatal, so a difference on one road does not hide one on the other. Equality between the
  // roads can't show a field that all of them drop, which is why values are checked one by one
  // below.
  EXPECT_TRUE(*package == *core);
  EXPECT_TRUE(*tree == *core);

  // What the fixture holds, so that a table losing a field cannot pass.
  const auto& section = core->sections.at(0);
  // A section without this key gets "Balanced", as kBareSection shows, so Sequential can come just
  // from the file. The checks that follow favor such values, which a field left at its default
  // would not match.
  EXPECT_EQ(section.column_distribution, ColumnDistribution::Sequential);
  // Goes through the map, the list and the record in one line. A missing key or an empty list
  // makes at() throw, which gtest reports as a failure of this test.
  EXPECT_EQ(section.anchors.anchor_to_commentaries.at("a1").at(0).priority, 2u);
  // Fatal because the next line indexes flows[0] without a bounds check.
  ASSERT_EQ(section.flows.size(), 4u);
  const auto& p = section.flows[0].paragraphs.at(0);
  // Guards spans[0] and spans[1] below in the same way.
  ASSERT_EQ(p.spans.size(), 3u);
  EXPECT_EQ(p.spans[1].start, 9u);
  // Checks a value two records down, in the format inside a span, so a span that read its numbers
  // but lost its format would be noticed.
  EXPECT_EQ(p.spans[0].format.masoretic_variant, MasoreticVariant::Rabbatai);
  // Two patches are needed: the first holds nested records and options, the second a list that is
  // present but empty.
  ASSERT_EQ(p.style_patches.size(), 2u);
  EXPECT_TRUE(p.style_patches[0].drop_cap && p.style_patches[0].column_span);
  // A list that is present but empty is not the same as none: [] is written back as [], while null
  // leaves the key out. Both halves are needed, and the first must come first, as it guards the
  // dereference in the second.
  EXPECT_TRUE(p.style_patches[1].opentype_features &&
              p.style_patches[1].opentype_features->empty());
  // Fatal, because the three values are dereferenced in the lines that follow.
  ASSERT_TRUE(p.overrides && p.image && p.ornament);
  // The repeated 3 shows that the breaks are kept as a list, with order and duplicates intact. The
  // parentheses around the vector are required: the preprocessor would otherwise split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(p.overrides->locked_line_breaks, (std::vector<std::size_t>{3, 3, 1}));
  // The largest u32. The next number up, 4294967296, is refused in the attachment rows, so this
  // holds the accepted side of that limit, and a signed 32-bit field could not carry it.
  EXPECT_EQ(p.image->intrinsic_width_px, 4294967295u);
  // A placement other than the "AfterParagraph" that an ornament gets when the key is missing.
  EXPECT_EQ(p.ornament->placement, OrnamentPosition::SectionFooterVignette);
  EXPECT_TRUE(core->running_header);

  // Starts empty, so that after the call it can be compared with the file as a whole.
  std::string written;
  // Writes the document from the core road; the other two have been compared with it above, so one
  // round trip stands for the three.
  ASSERT_TRUE(write_document_json(written, *core));
  // Compared by hand instead of with EXPECT_EQ, which would print two whole documents into the
  // test log on a mismatch.
  if (written != text) {
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the failure is reported. It lands in the test's working directory, not beside the fixture,
    // and is opened in binary mode so that it can be compared with the fixture byte for byte. If a
    // change of the writer's output is intended, this file shows what the fixture would have to
    // become.
    std::ofstream("body_kitchen_sink.json.actual", std::ios::binary) << written;
    ADD_FAILURE() << "the written document differs; it is in body_kitchen_sink.json.actual";
  }
}

}  // namespace
