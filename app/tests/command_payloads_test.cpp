// The render payload, the dialog options and the small command answers.
#include <gtest/gtest.h>

#include <string>

#include "vmr/app/command_answers.hpp"
#include "vmr/app/dialog_options.hpp"
#include "vmr/app/document_payloads.hpp"
#include "vmr/app/render_payload.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

using namespace vmr::app;
using vmr::engine::RenderPdfOptions;
using vmr::json::parse_value_tree;
using vmr::json::read_tree;
using vmr::json::ReadResult;

// EXPECT is used because ASSERT cannot return from a function that yields a value. Text that does
// not parse records a failure and goes on as a null tree.
nlohmann::json tree(std::string_view text) {
  auto t = parse_value_tree(text);
  EXPECT_TRUE(t) << text;
  return t ? std::move(*t) : nlohmann::json();
}

// Text that is not JSON fails inside tree(); a wrong shape comes back in the result for the test
// to inspect.
ReadResult<RenderPayload> payload(std::string_view text) {
  auto t = tree(text);
  return read_tree<RenderPayloadReader>(t);
}

TEST(RenderPayload, ReadsObjectsAndArraysOfFiveFields) {
  auto empty = payload("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, RenderPayload{});

  // Unknown keys are skipped at both levels. That includes the snake_case "input_path", so the
  // camelCase value stands. A null mark is the same as one not given.
  auto full = payload(R"({"inputPath":"/a.vmr","document":{"id":1},"outputPath":"/o.pdf",
      "options":{"format":"pdfx4","colorProfile":"FOGRA39","bleed":true,"cropMarks":false,
      "registrationMarks":null,"extra":1},"assetsFrom":"/a","input_path":"ignored"})");
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->input_path, "/a.vmr");
  EXPECT_EQ(full->document, nlohmann::json::parse(R"({"id":1})"));
  EXPECT_EQ(full->output_path, "/o.pdf");
  EXPECT_EQ(full->assets_from, "/a");
  ASSERT_TRUE(full->options);
  EXPECT_EQ(*full->options, (RenderPdfOptions{"pdfx4", "FOGRA39", true, false, std::nullopt}));

  // The array form goes by position: input path, document, output path, options, assets source.
  // The options may be an array as well, where the third place is bleed. A string document stays a
  // string and is not parsed.
  auto array = payload(R"([null,"text of a document","/o.pdf",[null,null,true,null,null],null])");
  ASSERT_TRUE(array) << array.error().message;
  EXPECT_EQ(array->document, nlohmann::json("text of a document"));
  EXPECT_EQ(array->options->bleed, true);
}

TEST(RenderPayload, ReadingErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A short array names the struct and the count it needs, while a long one reports its full
  // length. Elements are read before the length is judged: [true] fails on the type of its first
  // element, but [null,null] reads both and then fails on length 2.
  const Case cases[] = {
      {R"([null,null,"/o.pdf",null])",
       "invalid length 4, expected struct RenderPayload with 5 elements"},
      {R"([null,null,null,null,null,null])", "invalid length 6, expected fewer elements in array"},
      {R"({"options":{"bleed":"yes"}})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"outputPath":7})", "invalid type: integer `7`, expected a string"},
      {R"("payload")", "invalid type: string \"payload\", expected struct RenderPayload"},
      {R"({"options":[true]})", "invalid type: boolean `true`, expected a string"},
      {R"({"options":[null,null]})",
       "invalid length 2, expected struct RenderPdfOptions with 5 elements"},
      {R"({"options":7})", "invalid type: integer `7`, expected struct RenderPdfOptions"},
  };
  for (const Case& c : cases) {
    auto p = payload(c.text);
    // Stops at the first text that is wrongly accepted, so an error is not asked of a successful
    // result.
    ASSERT_FALSE(p) << c.text;
    EXPECT_EQ(p.error().message, c.error) << c.text;
  }
}

TEST(RenderPayload, PdfOptionsNullAreNone) {
  // Null leaves the options absent, rather than present with five empty fields.
  EXPECT_FALSE(payload(R"({"options":null})")->options);
}

TEST(DialogOptions, FiltersAsObjectsOrPairs) {
  // Both forms may stand side by side in one list, and the pair form takes the name first.
  auto filters =
      read_dialog_filter(tree(R"([{"name":"מסמך","extensions":["vmr","json"]},["Text",["txt"]]])"));
  ASSERT_TRUE(filters) << filters.error().message;
  ASSERT_TRUE(*filters);
  EXPECT_EQ(**filters, (std::vector<DialogFilter>{{"מסמך", {"vmr", "json"}}, {"Text", {"txt"}}}));

  // The result has two layers: the outer one says the reading succeeded, the inner one that no
  // filters were given.
  auto none = read_dialog_filter(nullptr);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  struct Case {
    const char* text;
    const char* error;
  };
  // A missing member is named in the object form, whereas the pair form can only report its
  // length. A single filter outside a list is refused.
  const Case cases[] = {
      {R"([{"name":"Text"}])", "missing field `extensions`"},
      {R"([["Text"]])", "invalid length 1, expected struct DialogFilter with 2 elements"},
      {R"([["Text",[],1]])", "invalid length 3, expected fewer elements in array"},
      {R"({"name":"Text"})", "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    auto f = read_dialog_filter(tree(c.text));
    ASSERT_FALSE(f) << c.text;
    EXPECT_EQ(f.error().message, c.error) << c.text;
  }

  auto options = tree(R"({"defaultPath":"/home","filters":null})");
  auto read = read_tree<DialogOptionsReader>(options);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (DialogOptions{"/home", std::nullopt}));
}

// The typeset, preflight and save payloads: object and array forms, and
// the texts of the array lengths and of the save payload's required fields.
TEST(DocumentPayloads, ObjectsArraysAndTheirFaults) {
  auto typeset = tree(R"({"document":"{}","withPreflight":false,"inputPath":null,"x":1})");
  // The document "{}" stays a string value, and the null path reads as absent, just like the
  // assets path that was left out.
  EXPECT_EQ(read_tree<TypesetPayloadReader>(typeset).value(),
            (TypesetPayload{nlohmann::json("{}"), std::nullopt, std::nullopt, false}));
  auto typeset_array = tree(R"([null,"/in.vmr","/a.vmr",null])");
  EXPECT_EQ(read_tree<TypesetPayloadReader>(typeset_array).value(),
            (TypesetPayload{std::nullopt, "/in.vmr", "/a.vmr", std::nullopt}));
  // The format text keeps its blanks and capitals, so reading does no tidying of it.
  auto preflight = tree(R"([{"id":1},null,null," PDFX4 ",false])");
  EXPECT_EQ(read_tree<PreflightPayloadReader>(preflight).value(),
            (PreflightPayload{nlohmann::json::parse(R"({"id":1})"), std::nullopt, std::nullopt,
                              " PDFX4 ", false}));
  // A save payload's document may be null; it is still given.
  auto save = tree(R"({"document":null,"filePath":"/o.vmr"})");
  // The save payload holds its document as JSON text, so null becomes the four letters "null". In
  // the typeset payload above, a null document is absent instead.
  EXPECT_EQ(read_tree<SaveDocumentPayloadReader>(save).value(),
            (SaveDocumentPayload{"null", "/o.vmr", std::nullopt}));

  struct Case {
    const char* text;
    const char* error;
  };
  // An array must have all four places even though each may be null.
  const Case typeset_cases[] = {
      {"[null,null,null]", "invalid length 3, expected struct TypesetPayload with 4 elements"},
      {"[null,null,null,null,null]", "invalid length 5, expected fewer elements in array"},
      {R"({"withPreflight":"no"})", "invalid type: string \"no\", expected a boolean"},
      {"7", "invalid type: integer `7`, expected struct TypesetPayload"},
  };
  for (const Case& c : typeset_cases) {
    auto t = tree(c.text);
    auto p = read_tree<TypesetPayloadReader>(t);
    ASSERT_FALSE(p) << c.text;
    EXPECT_EQ(p.error().message, c.error) << c.text;
  }
  const Case preflight_cases[] = {
      {"[null,null,null,null]",
       "invalid length 4, expected struct PreflightPayload with 5 elements"},
      {R"({"bleed":1})", "invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : preflight_cases) {
    auto t = tree(c.text);
    auto p = read_tree<PreflightPayloadReader>(t);
    ASSERT_FALSE(p) << c.text;
    EXPECT_EQ(p.error().message, c.error) << c.text;
  }
  // Document and file path are required, but they differ on null: it is a document of its own and
  // a type error for the path. The assets source may be left out of an object, yet an array of two
  // is still too short.
  const Case save_cases[] = {
      {R"({"filePath":"/o.vmr"})", "missing field `document`"},
      {R"({"document":{}})", "missing field `filePath`"},
      {R"({"document":{},"filePath":null})", "invalid type: null, expected a string"},
      {R"({"document":{},"filePath":"/o","assetsFrom":1})",
       "invalid type: integer `1`, expected a string"},
      {R"([{},"/o"])", "invalid length 2, expected struct SaveDocumentPayload with 3 elements"},
      {R"([{},"/o",null,null])", "invalid length 4, expected fewer elements in array"},
  };
  for (const Case& c : save_cases) {
    auto t = tree(c.text);
    auto p = read_tree<SaveDocumentPayloadReader>(t);
    ASSERT_FALSE(p) << c.text;
    EXPECT_EQ(p.error().message, c.error) << c.text;
  }
}

TEST(CommandAnswers, SuccessBodyAndDocumentArgument) {
  EXPECT_EQ(write_success_body(false), R"({"success":false})");
  EXPECT_EQ(write_success_body(true), R"({"success":true})");

  // A string is the document's text itself, not parsed here.
  EXPECT_EQ(document_arg_to_json_text(nlohmann::json(R"({ "id" : 1, broken)")),
            R"({ "id" : 1, broken)");
  // Keys come out sorted and without blanks, the line break is escaped again, and the Hebrew
  // letter stays as it is.
  EXPECT_EQ(document_arg_to_json_text(tree(R"({"b":[1,-2,0.5],"a":"ש\n"})")),
            R"({"a":"ש\n","b":[1,-2,0.5]})");
  // A null document gives the same text that the save payload stores for one.
  EXPECT_EQ(document_arg_to_json_text(nullptr), "null");
  EXPECT_EQ(document_arg_to_json_text(tree("12.5")), "12.5");
}

}  // namespace
