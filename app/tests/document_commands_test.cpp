// The document commands on the real engine: typeset, open, save, render and
// preflight through the dispatcher, in a shell set up as the program sets
// it up.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "shell_fixture.hpp"
#include "typeset_document.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/engine/sample_document.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"
#include "../../libs/typeset/tests/fallback_strings.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using testing::rejected;
using testing::resolved;

// The paragraph count is how a test picks its document: 3 for the common fixture, 5 or 6 where a
// second, different one is needed, 100 where it must run over several pages. The check on the
// write is non-fatal, since ASSERT cannot be used in a function that returns a value.
std::string document_json(std::size_t paragraphs) {
  std::string text;
  EXPECT_TRUE(core::write_document_json(text, *engine::build_sample_document(paragraphs)));
  return text;
}

// Text that does not parse records a failure with its first 200 bytes and gives a null value, so
// the caller carries on and its own checks fail too.
nlohmann::json parsed(const std::string& text) {
  auto tree = json::parse_value_tree(text);
  EXPECT_TRUE(tree) << text.substr(0, 200);
  return tree ? std::move(*tree) : nlohmann::json();
}

// Every object of the text has its keys in byte order and every number in
// its shortest f64 form: the text is what its own value tree prints.
bool in_tree_form(const std::string& text) {
  // Parsing drops the spacing and sorts the keys, so printing the tree again gives the same bytes
  // only if the text was already compact, sorted and free of repeated keys.
  return json::compact_text(parsed(text)) == text;
}

// A command's arguments as text, named.
struct ArgsCase {
  const char* name;
  // Kept as raw text because a value tree cannot hold what these cases are about: key order,
  // spacing, escapes as written and repeated keys.
  std::string args;
};

// GoogleTest builds this object anew for each test, so the shell, its session and its projects
// directory are not shared: a document opened or a lock poisoned in one test does not reach the
// next.
struct DocumentCommands : ::testing::Test {
  testing::TestShell t;
  fs::path projects;
  std::string fixture = document_json(3);
  void SetUp() override { projects = t.projects(); }
  // The arguments are built as a tree, whose keys are sorted, and sent as text. A case that
  // depends on how its text is spelled must go to the shell's invoke with its own string.
  testing::Answer call(const char* name, const nlohmann::json& args) {
    return t.invoke(name, answer_json_value(args));
  }
  // The fixture with spaces, escapes and an unknown member; with a key
  // written twice.
  std::string spaced_fixture() const {
    std::string spaced = fixture;
    spaced.insert(1, " \n\t");
    spaced.insert(spaced.size() - 1, R"(, "unknown" : [ {"\u05d0" : "\"\\"} ] )");
    return spaced;
  }
  std::string repeated_fixture() const {
    std::string repeated = fixture;
    // Inserted right after the opening brace, so the stub with only a title comes first and the
    // fixture's own full metadata is the later of the two, the one that must count.
    repeated.insert(1, R"("metadata":{"title":"first"},)");
    return repeated;
  }
  // The document and its options go under "payload", while `glyphs` and `since` are siblings of
  // it. Passing `extra` by value lets the helper add the payload without touching the caller's
  // object.
  testing::Answer typeset(nlohmann::json payload, nlohmann::json extra = nlohmann::json::object()) {
    extra["payload"] = std::move(payload);
    return call("vmr_typeset_document", extra);
  }
};

TEST_F(DocumentCommands, TypesetAnswersPagesAndReport) {
  const auto answer = typeset({{"document", parsed(fixture)}});
  ASSERT_TRUE(answer.ok) << answer.payload;
  EXPECT_TRUE(answer.payload.starts_with(R"({"success":true,"pages":[)"));
  // The answer opens with "success", which sorts after "pages" and "preflight", so the whole text
  // is not in key order. Only the tail from "pages" on is checked; it brings its own closing brace
  // and needs just an opening one.
  const std::string pages_and_report = answer.payload.substr(answer.payload.find("\"pages\""));
  EXPECT_TRUE(in_tree_form("{" + pages_and_report)) << "keys or numbers out of form";
  const auto tree = parsed(answer.payload);
  ASSERT_TRUE(tree["preflight"].is_object());
  EXPECT_EQ(tree["preflight"]["total_pages"], tree["pages"].size());
  const auto& last = tree["pages"].back();
  EXPECT_TRUE(last["break_token"].is_null());
  const auto& glyph = tree["pages"][0]["frames"][0]["lines"][0]["glyphs"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : glyph.items()) keys.push_back(key);
  // Iterating the tree gives sorted keys whatever the text had, so this pins which members a glyph
  // has. Their order in the text is covered by the form check above.
  EXPECT_EQ(keys, (std::vector<std::string>{"character", "cluster", "font_index", "glyph_id",
                                            "height", "width", "x", "y"}));

  // The same document as text, without the report.
  const auto bare = typeset({{"document", fixture}, {"withPreflight", false}});
  ASSERT_TRUE(bare.ok) << bare.payload;
  EXPECT_TRUE(bare.payload.ends_with(R"(,"preflight":null})"));
  // Cut before the report, both answers must match byte for byte, although one document came as an
  // object and the other as a string holding its JSON. Leaving out the report must not change the
  // layout.
  EXPECT_EQ(bare.payload.substr(0, bare.payload.find(",\"preflight\"")),
            answer.payload.substr(0, answer.payload.find(",\"preflight\"")));
}

TEST_F(DocumentCommands, TypesetArgumentErrors) {
  const std::string prefix = "invalid args `payload` for command `vmr_typeset_document`: ";
  // An empty inputPath counts as none, so the error is about having neither source and not about a
  // bad path.
  EXPECT_EQ(typeset({{"inputPath", ""}}),
            rejected("Either document or inputPath must be provided for typesetting"));
  // An array is read as the payload's members by position, so three nulls fail on their number
  // before any value matters.
  EXPECT_EQ(typeset(nlohmann::json::array({nullptr, nullptr, nullptr})),
            rejected(prefix + "invalid length 3, expected struct TypesetPayload with 4 elements"));
  // The path is checked even though a document is given as well; having the document in hand does
  // not excuse a path that is denied.
  EXPECT_EQ(typeset({{"inputPath", (t.dir.path / "x.vmr").string()}, {"document", fixture}}),
            rejected("Access denied for path: " + (t.dir.path / "x.vmr").string()));
  EXPECT_EQ(typeset({{"document", fixture}}, {{"glyphs", "sideways"}}),
            rejected("invalid args `glyphs` for command `vmr_typeset_document`: unknown variant "
                     "`sideways`, expected `all` or `first`"));
  EXPECT_FALSE(typeset({{"document", fixture}}, {{"glyphs", 1}}).ok);
  // A string of digits is not converted to a number.
  EXPECT_EQ(typeset({{"document", fixture}}, {{"since", "3"}}),
            rejected("invalid args `since` for command `vmr_typeset_document`: invalid type: "
                     "string \"3\", expected u64"));
  // Negative, fractional and structured values are refused outright. Null is the one other value
  // the command takes here, as the revision test below shows.
  for (const nlohmann::json& since :
       {nlohmann::json(-1), nlohmann::json(1.5), nlohmann::json::array()})
    EXPECT_FALSE(typeset({{"document", fixture}}, {{"since", since}}).ok) << since;
}

// The document read off the message's text as written (keys in any order,
// spaces, escapes) answers as the same document read from a tree; a text
// with a repeated key goes by the tree, which keeps the last value.
TEST_F(DocumentCommands, TypesetReadsTheTextAsItsTree) {
  const auto tree = parsed(fixture);
  const std::string spaced = spaced_fixture();
  const std::string repeated = repeated_fixture();
  // Several cases are meant to fail. With two faults in one payload both roads must report the
  // same one, so the order in which members are checked is part of what is compared.
  const ArgsCase cases[] = {
      {"table order", R"({"payload":{"document":)" + fixture + "}}"},
      {"spaces, escapes, an unknown member",
       R"({"glyphs" : "first", "payload":{"withPreflight":false, "document" : )" + spaced + "}}"},
      {"a repeated key", R"({"payload":{"document":)" + repeated + R"(},"glyphs":"first"})"},
      {"a string", R"({"payload":{"document":)" + answer_string(fixture) + "}}"},
      {"two faults", R"({"payload":{"withPreflight":"no","inputPath":7,"document":{}}})"},
      {"no payload", R"({"glyphs":"all"})"},
      {"no object", "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto as_text = t.invoke("vmr_typeset_document", c.args);
    auto args = json::parse_value_tree(c.args);
    // Each case must be valid JSON, or there would be no tree to compare the text with.
    ASSERT_TRUE(args);
    EXPECT_EQ(as_text, t.invoke_tree("vmr_typeset_document", std::move(*args)));
    // Equal answers would also come from two equal refusals, so this case must be seen to succeed.
    if (std::string_view(c.name) == "a repeated key") {
      EXPECT_TRUE(as_text.ok) << as_text.payload;
    }
  }
}

// A save reads its document off the message text, as the typeset command
// does: its answer and the package it writes are those of the tree's road.
TEST_F(DocumentCommands, SaveReadsTheTextAsItsTree) {
  // Already a quoted and escaped JSON string, so it is spliced into the argument texts without
  // quotes around it.
  const std::string target = answer_string((projects / "text.vmr").string());
  const std::string spaced = spaced_fixture();
  const std::string repeated = repeated_fixture();
  const ArgsCase cases[] = {
      {"table order", R"({"payload":{"document":)" + fixture + R"(,"filePath":)" + target + "}}"},
      {"spaces, escapes, an unknown member",
       R"({"createNew" : false, "payload":{"filePath" : )" + target + R"(, "document" : )" + spaced +
           "}}"},
      {"a repeated key", R"({"payload":{"document":)" + repeated + R"(,"filePath":)" + target + "}}"},
      {"a string", R"({"payload":{"document":)" + answer_string(fixture) + R"(,"filePath":)" +
                       target + "}}"},
      {"a null document", R"({"payload":{"document":null,"filePath":)" + target + "}}"},
      {"no path", R"({"payload":{"document":)" + fixture + "}}"},
      {"a fault in createNew", R"({"createNew":1,"payload":{"document":{},"filePath":7}})"},
  };
  // Reads the package back and then deletes it, so the second save starts from an empty place and
  // a case that writes nothing cannot pass on a file left by the one before. For such a case both
  // reads give the missing-file refusal.
  const auto opened = [&] {
    const auto read = call("vmr_open_document", {{"filePath", (projects / "text.vmr").string()}});
    fs::remove(projects / "text.vmr");
    return read;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto as_text = t.invoke("vmr_save_document", c.args);
    // Both roads write the same path, so the first package has to be read and removed before the
    // second save runs.
    const auto text_package = opened();
    auto args = json::parse_value_tree(c.args);
    ASSERT_TRUE(args);
    EXPECT_EQ(as_text, t.invoke_tree("vmr_save_document", std::move(*args)));
    EXPECT_EQ(text_package, opened());
    // The comparisons above hold for two failures as well; these cases must also save and open.
    if (std::string_view(c.name) == "a repeated key" || std::string_view(c.name) == "a string") {
      EXPECT_TRUE(as_text.ok) << as_text.payload;
      EXPECT_TRUE(text_package.ok) << text_package.payload;
    }
  }
}

TEST_F(DocumentCommands, FirstGlyphFormDiffersOnlyInTheGlyphLists) {
  const auto all = typeset({{"document", fixture}}, {{"glyphs", "all"}});
  const auto first = typeset({{"document", fixture}}, {{"glyphs", "first"}});
  ASSERT_TRUE(all.ok && first.ok);
  // A null `glyphs` means the same as leaving the default, the full lists.
  EXPECT_EQ(typeset({{"document", fixture}}, {{"glyphs", nullptr}}), all);
  // The expected short form is made from the full answer by trimming each line's glyph list, so
  // any other difference between the two forms shows up in the comparison.
  auto cut = parsed(all.payload);
  std::size_t lines = 0;
  for (auto& page : cut["pages"])
    for (auto& frame : page["frames"])
      for (auto& line : frame["lines"]) {
        ++lines;
        auto& glyphs = line["glyphs"];
        // A list of five glyphs becomes a list of one; a list with one or none stays as it is.
        if (glyphs.size() > 1) glyphs = nlohmann::json::array({glyphs[0]});
      }
  // Without any lines the comparison below would hold with nothing trimmed.
  ASSERT_GT(lines, 0u);
  EXPECT_EQ(json::compact_text(parsed(first.payload)), json::compact_text(cut));
  EXPECT_LT(first.payload.size(), all.payload.size());
}

// While the first answer is being written, the session is free: a second
// typeset takes it, lays its document out and is answered; then the first.
TEST_F(DocumentCommands, AnswerIsWrittenAfterTheSessionIsReleased) {
  std::promise<void> second_done;
  std::shared_future<void> second = second_done.get_future().share();
  std::atomic<int> writes{0};
  set_typeset_answer_hook([&] {
    // fetch_add gives the count before adding: the first writer gets 0 and waits, the second gets
    // 1 and goes straight on. The wait is bounded so that the test cannot hang for good.
    if (writes.fetch_add(1) == 0) second.wait_for(std::chrono::seconds(60));
  });
  const std::string other = document_json(5);
  // It needs a thread of its own: a deferred task would start only at get(), and the loop below
  // would never see a write. The loop makes sure this answer is the one held in the hook before
  // the second call starts.
  auto first = std::async(std::launch::async, [&] { return typeset({{"document", fixture}}); });
  while (writes.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto second_answer = typeset({{"document", other}, {"withPreflight", false}});
  second_done.set_value();
  const auto first_answer = first.get();
  // The hook holds references to locals of this test, so it is cleared before the assertions,
  // which may return early.
  set_typeset_answer_hook({});
  ASSERT_TRUE(first_answer.ok && second_answer.ok);
  const auto a = parsed(first_answer.payload);
  const auto b = parsed(second_answer.payload);
  EXPECT_NE(a["pages"], b["pages"]);
  EXPECT_TRUE(a["preflight"].is_object());
  EXPECT_TRUE(b["preflight"].is_null());
  // Run again with nothing beside it, the first document gives the same answer, so the second
  // layout left no trace in the one being written.
  EXPECT_EQ(typeset({{"document", fixture}}), first_answer);
}

// A reader's pages after a revision answer: each null page is the page it
// held at that index, or missing when it held none there.
nlohmann::json filled_pages(const nlohmann::json& answer, const nlohmann::json& held) {
  nlohmann::json pages = answer["pages"];
  // With an answer of [null, P, null] and held pages [A, B] the result is [A, P, "missing"]. The
  // string can never equal a page, so a null the reader could not fill fails the comparison
  // instead of reading past the end.
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].is_null()) pages[i] = i < held.size() ? held[i] : nlohmann::json("missing");
  return pages;
}

std::size_t null_pages(const nlohmann::json& answer) {
  std::size_t n = 0;
  for (const auto& page : answer["pages"]) n += page.is_null();
  return n;
}

// Changes the identity and nothing that is laid out, which separates "same pages" from "same
// document".
std::string with_root_id(const std::string& document, const char* id) {
  auto tree = parsed(document);
  tree["id"] = id;
  return json::compact_text(tree);
}

// The last paragraph's text with a word more, or the first's with many.
std::string edited(const std::string& document, bool first, const std::string& added) {
  // The place of the edit decides how far it reaches: words at the end leave the earlier pages as
  // they were, while many words at the start push along everything behind them.
  auto tree = parsed(document);
  auto& paragraphs = tree["sections"][0]["flows"][0]["paragraphs"];
  auto& text = (first ? paragraphs.front() : paragraphs.back())["text"];
  text = text.get<std::string>() + added;
  return json::compact_text(tree);
}

// With `since` the answer gets a revision, and the pages the reader holds
// from that revision come as null; filled from what it holds they are the
// full answer's pages, whatever happened in between.
TEST_F(DocumentCommands, TypesetSinceWritesHeldPagesAsNull) {
  const std::string book = document_json(100);
  const std::string longer = [&] {
    std::string words;
    for (int i = 0; i < 200; ++i) words += " מילה";
    return edited(book, true, words);
  }();
  enum class Since { kNull, kLast, kFirst, kUnknown };
  // kSome means at least one null page but not all of them.
  enum class Nulls { kNone, kSome, kAll };
  struct Step {
    const char* name;
    std::string document;
    Since since;
    Nulls nulls;
    bool clear_before = false;
  };
  // The order matters, since kLast is the revision given by the step just before. Going back to
  // the first revision gives all nulls although the latest one was of an edited text, and the
  // cleared-cache step repeats its predecessor's document to show that the comparison does not
  // rest on the layout cache.
  const std::vector<Step> steps = {
      {"first answer", book, Since::kNull, Nulls::kNone},
      {"the same again", book, Since::kLast, Nulls::kAll},
      {"a word in the last paragraph", edited(book, false, " סוף"), Since::kLast, Nulls::kSome},
      {"back against the first revision", book, Since::kFirst, Nulls::kAll},
      {"a paragraph that moves every page", longer, Since::kLast, Nulls::kNone},
      {"a revision never given", book, Since::kUnknown, Nulls::kNone},
      {"another document id, same pages", with_root_id(book, "01HWQ0MK000001000000000009"),
       Since::kLast, Nulls::kNone},
      {"after a cleared cache", with_root_id(book, "01HWQ0MK000001000000000009"), Since::kLast,
       Nulls::kAll, true},
  };
  testing::write_text(projects / "other.json", document_json(2));
  std::map<std::uint64_t, nlohmann::json> held;  // what a reader of each revision holds
  std::uint64_t first = 0, last = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.clear_before) {  // opening a file empties the layout cache
      ASSERT_TRUE(call("vmr_open_document", {{"filePath", (projects / "other.json").string()}}).ok);
    }
    // Both kNull and kUnknown end at 999. For kNull the number is never sent, as the call passes
    // null instead; it only serves the lookup in `held`, which must then find nothing.
    const std::uint64_t since = step.since == Since::kLast    ? last
                                : step.since == Since::kFirst ? first
                                                              : 999;
    const auto answer = typeset(
        {{"document", step.document}},
        {{"glyphs", "first"},
         {"since", step.since == Since::kNull ? nlohmann::json(nullptr) : nlohmann::json(since)}});
    // Without `since` the answer has every page and no revision, which makes it the reference for
    // this step.
    const auto full = typeset({{"document", step.document}}, {{"glyphs", "first"}});
    ASSERT_TRUE(answer.ok && full.ok) << answer.payload;
    const auto tree = parsed(answer.payload);
    ASSERT_TRUE(tree["revision"].is_number_unsigned());
    const std::uint64_t revision = tree["revision"];
    EXPECT_GT(revision, last);
    // The revision must be the last member, which also gives the exact tail to cut off below.
    const std::string tail = ",\"revision\":" + std::to_string(revision) + "}";
    ASSERT_TRUE(answer.payload.ends_with(tail));
    if (step.since == Since::kNull) {  // nothing held: the answer of old, and its revision
      // Cutting the tail also takes the closing brace, so it is put back: a text ending in
      // ,"revision":7} ends in a plain } again.
      EXPECT_EQ(answer.payload.substr(0, answer.payload.size() - tail.size()) + "}", full.payload);
      first = revision;
    }
    const auto full_pages = parsed(full.payload)["pages"];
    ASSERT_GT(full_pages.size(), 2u);
    const auto from = held.find(since);
    EXPECT_EQ(filled_pages(tree, from == held.end() ? nlohmann::json::array() : from->second),
              full_pages);
    const std::size_t nulls = null_pages(tree);
    // The two comparisons together fix the case: kNone needs the first true, kAll the second, and
    // kSome needs both false. The page count is known to be above 2, so none and all cannot
    // coincide.
    EXPECT_EQ(nulls == 0, step.nulls == Nulls::kNone) << nulls;
    EXPECT_EQ(nulls == full_pages.size(), step.nulls == Nulls::kAll) << nulls;
    // The full pages are stored, not the answer with its nulls, because a later step may fill its
    // gaps from this revision.
    held[revision] = full_pages;
    last = revision;
  }

  // Only the last few revisions are kept: an old one gives every page.
  for (std::size_t i = 0; i < AnswerRevisions::kKept; ++i)
    ASSERT_TRUE(typeset({{"document", book}}, {{"since", nullptr}}).ok);
  // This is the same document as in the first step, so a revision still kept would give only
  // nulls, as it did earlier. The loop has handed out kKept newer ones, which pushes the first
  // out.
  const auto evicted = typeset({{"document", book}}, {{"since", first}});
  ASSERT_TRUE(evicted.ok);
  EXPECT_EQ(null_pages(parsed(evicted.payload)), 0u);
}

TEST_F(DocumentCommands, OpenAnswersTheDocumentValue) {
  testing::write_text(projects / "minimal.json",
                      R"({"id":"01HWQ0MK000001000000000001","metadata":{"title":"T","author":"",)"
                      R"("progression":"Rtl","primary_language":"he","schema_version":"1.0"},)"
                      R"("paragraph_styles":[],"character_styles":[],"sections":[]})");
  const auto opened =
      call("vmr_open_document", {{"filePath", (projects / "minimal.json").string()}});
  ASSERT_TRUE(opened.ok) << opened.payload;
  // The file starts with "id" but the answer with "character_styles": what comes back is the
  // document in key order, not the file's text.
  EXPECT_TRUE(opened.payload.starts_with(
      R"({"character_styles":[],"id":"01HWQ0MK000001000000000001","metadata":{"author":"",)"))
      << opened.payload;
  const auto root = parsed(opened.payload);
  std::vector<std::string> keys;
  for (const auto& [key, value] : root.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"character_styles", "id", "metadata",
                                            "paragraph_styles", "sections"}));

  // Nothing behind the path: the normalised path, and no job runs.
  const auto missing = call("vmr_open_document", {{"filePath", projects.string() + "//none.vmr"}});
  EXPECT_EQ(missing, rejected("File does not exist: " + (projects / "none.vmr").string()));
}

TEST_F(DocumentCommands, SavedPackageOpensAsItsJson) {
  testing::write_text(projects / "book.json", fixture);
  const auto from_json =
      call("vmr_open_document", {{"filePath", (projects / "book.json").string()}});
  ASSERT_TRUE(from_json.ok) << from_json.payload;
  const std::string target = (projects / "book.vmr").string();
  EXPECT_EQ(call("vmr_save_document",
                 {{"payload", {{"document", parsed(fixture)}, {"filePath", target}}}}),
            resolved(R"({"success":true,"filePath":)" + answer_string(target) + "}"));
  // Opening the JSON file gave the reference, so equality here means that nothing of the document,
  // down to the form of its numbers, is lost on the way through the package.
  EXPECT_EQ(call("vmr_open_document", {{"filePath", target}}), from_json);
}

TEST_F(DocumentCommands, SaveArgumentsAndCreateNew) {
  const std::string target = (projects / "new.vmr").string();
  // createNew is a sibling of the payload, so it goes in through `extra`.
  const auto save = [&](nlohmann::json payload, nlohmann::json extra = nlohmann::json::object()) {
    extra["payload"] = std::move(payload);
    return call("vmr_save_document", extra);
  };
  const std::string saved = R"({"success":true,"filePath":)" + answer_string(target) + "}";
  // An empty, null or absent assetsFrom is no second path.
  for (const nlohmann::json& assets : {nlohmann::json(""), nlohmann::json(nullptr)})
    EXPECT_EQ(save({{"document", fixture}, {"filePath", target}, {"assetsFrom", assets}}),
              resolved(saved));
  // An empty filePath is not treated as missing; it reaches the path check and is denied, which is
  // why the message ends with nothing after the colon.
  EXPECT_EQ(save({{"document", fixture}, {"filePath", ""}}), rejected("Access denied for path: "));
  // A null document reaches the service as the text null; nothing is written.
  const std::string never = (projects / "never.vmr").string();
  const auto null_doc = save({{"document", nullptr}, {"filePath", never}});
  EXPECT_FALSE(null_doc.ok);
  EXPECT_TRUE(null_doc.payload.starts_with("Document parse error: ")) << null_doc.payload;
  EXPECT_FALSE(fs::exists(never));
  EXPECT_EQ(save({{"document", fixture}, {"filePath", target}}, {{"createNew", "yes"}}),
            rejected("invalid args `createNew` for command `vmr_save_document`: invalid type: "
                     "string \"yes\", expected a boolean"));

  const std::string fresh = (projects / "fresh.vmr").string();
  const std::string fresh_saved = R"({"success":true,"filePath":)" + answer_string(fresh) + "}";
  EXPECT_EQ(save({{"document", fixture}, {"filePath", fresh}}, {{"createNew", true}}),
            resolved(fresh_saved));
  const std::string bytes = testing::read_text(fresh);
  // Refused: the file and the session's document stay as they were.
  const std::string other = document_json(6);
  EXPECT_EQ(save({{"document", other}, {"filePath", fresh}}, {{"createNew", true}}),
            rejected("TARGET_EXISTS"));
  EXPECT_EQ(testing::read_text(fresh), bytes);
  // With no document in its payload preflight reports on the session's own. It runs before the
  // typeset used for comparison, so that call cannot affect what it sees.
  const auto current = call("vmr_run_preflight", {{"payload", nlohmann::json::object()}});
  EXPECT_EQ(parsed(current.payload)["report"]["total_pages"],
            parsed(typeset({{"document", fixture}}).payload)["pages"].size());
  // The refused save may leave no dot-named file behind in the directory.
  for (const auto& e : fs::directory_iterator(projects))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  // Without createNew the target is replaced.
  EXPECT_EQ(save({{"document", other}, {"filePath", fresh}}, {{"createNew", false}}),
            resolved(fresh_saved));
  EXPECT_NE(testing::read_text(fresh), bytes);
}

TEST_F(DocumentCommands, RenderChecksItsOutputPathFirst) {
  // Null and empty count as absent. The last payload also names an input path, and the missing
  // output must still be what is reported.
  for (const nlohmann::json& payload :
       {nlohmann::json::object(), nlohmann::json{{"outputPath", nullptr}},
        nlohmann::json{{"outputPath", ""}, {"inputPath", "/elsewhere"}}}) {
    EXPECT_EQ(call("vmr_render_pdf", {{"payload", payload}}),
              rejected("outputPath must be provided"));
    EXPECT_EQ(call("vmr_render_html", {{"payload", payload}}),
              rejected("outputPath must be provided"));
  }
  const std::string html = (projects / "book.html").string();
  const auto plain = call(
      "vmr_render_html",
      {{"payload", {{"document", fixture}, {"outputPath", projects.string() + "//book.html"}}}});
  // The doubled slash is gone from the answer, which is the bare path as a JSON string and not an
  // object with a success member.
  EXPECT_EQ(plain, resolved(answer_string(html)));
  const std::string bytes = testing::read_text(html);
  ASSERT_FALSE(bytes.empty());
  // For HTML these options change neither the answer nor a byte of the file, but they are still
  // read: a `bleed` that is not a boolean fails the command below.
  const nlohmann::json options = {{"format", "pdfx4"},
                                  {"colorProfile", "swop"},
                                  {"bleed", false},
                                  {"cropMarks", false},
                                  {"registrationMarks", true}};
  EXPECT_EQ(
      call("vmr_render_html",
           {{"payload", {{"document", fixture}, {"outputPath", html}, {"options", options}}}}),
      plain);
  EXPECT_EQ(testing::read_text(html), bytes);
  EXPECT_FALSE(
      call("vmr_render_html",
           {{"payload",
             {{"document", fixture}, {"outputPath", html}, {"options", {{"bleed", "no"}}}}}})
          .ok);
  // A failed render leaves the earlier file.
  EXPECT_FALSE(
      call("vmr_render_html", {{"payload", {{"document", "{"}, {"outputPath", html}}}}).ok);
  EXPECT_EQ(testing::read_text(html), bytes);
}

// The text that no built-in face has whole, one paragraph a string, and a
// character no face at all has (unassigned), in the sample book.
std::string fallback_document(bool with_missing) {
  // A copy of the built sample, so its paragraphs can be rewritten before it is serialised.
  core::DocumentRoot document = *engine::build_sample_document(3);
  auto& paragraphs = document.sections.at(0).flows.at(0).paragraphs;
  std::size_t i = 0;
  std::string text;
  for (const auto& s : typeset::test::kFallbackStrings) text += std::string(s.text) + " ";
  // Added once and at the end, which is why the report is expected to count exactly one missing
  // glyph.
  if (with_missing) text += "\u0378";
  // Only the first paragraph gets the difficult text, the others get plain pointed Hebrew. That
  // keeps the fallback characters on page 1, which the preflight test relies on.
  for (auto& p : paragraphs) p.text = i++ == 0 ? text : "שָׁלוֹם עוֹלָם";
  std::string out;
  EXPECT_TRUE(core::write_document_json(out, document));
  return out;
}

TEST_F(DocumentCommands, PreflightCountsGlyphZeroAndFallbackCharacters) {
  // Finds the row by its id, so the test does not depend on the order of the checks; without such
  // a row it gives null.
  const auto fonts_row = [](const nlohmann::json& report) {
    for (const auto& c : report["checks"])
      if (c["id"] == "fonts") return c;
    return nlohmann::json();
  };
  struct Case {
    const char* name;
    std::string document;
    bool missing;
  };
  const std::vector<Case> cases = {
      {"fallback text and a character no face has", fallback_document(true), true},
      {"fallback text only", fallback_document(false), false},
  };
  for (const Case& c : cases) {
    const auto ran = call("vmr_run_preflight", {{"payload", {{"document", c.document}}}});
    ASSERT_TRUE(ran.ok) << c.name;
    const nlohmann::json report = parsed(ran.payload)["report"];
    const nlohmann::json row = fonts_row(report);
    // Fallback alone is enough for a warning; the missing character is not needed for it.
    EXPECT_EQ(row["status"], "Warning") << c.name << row.dump();
    EXPECT_NE(report["overall_status"], "Pass") << c.name;
    // Characters set in another face, by face: the cantillation marks in Noto
    // Serif Hebrew, the full stops and Latin in David Libre, on page 1.
    std::map<std::string, nlohmann::json> faces;
    // Keyed by face name so the checks need no order in the report.
    for (const auto& f : report["fallback_faces"]) faces[f["face"]] = f;
    ASSERT_TRUE(faces.contains("Noto Serif Hebrew")) << c.name << report.dump();
    EXPECT_EQ(faces["Noto Serif Hebrew"]["pages"], nlohmann::json::array({1})) << c.name;
    std::size_t characters = 0;
    for (const auto& [_, f] : faces) characters += f["characters"].get<std::size_t>();
    EXPECT_EQ(report["fallback_character_count"], characters) << c.name;
    EXPECT_GT(characters, 0u);
    // Whether some system face has this box-drawing character depends on the machine, so the check
    // runs only where one is found. The report must then name that same face and mark it as a
    // system one.
    if (const auto box = typeset::system_face_for(U'│')) {
      const std::string name = typeset::system_face(*box)->name;
      ASSERT_TRUE(faces.contains(name)) << c.name;
      EXPECT_EQ(faces[name]["system"], true) << c.name;
    }
    // Searched as dumped text, so the test does not depend on how the details are split up.
    const std::string details = row["details"].dump();
    EXPECT_NE(details.find("instead of their style's face"), std::string::npos) << c.name;
    if (c.missing) {
      ASSERT_EQ(report["missing_glyphs"].size(), 1u) << c.name;
      // The report gives the character as a number, 0x0378 or 888, while the details spell it as
      // U+0378.
      EXPECT_EQ(report["missing_glyphs"][0]["character"], 0x0378);
      EXPECT_EQ(report["missing_glyphs"][0]["pages"], nlohmann::json::array({1}));
      EXPECT_EQ(report["missing_glyph_count"], 1);
      EXPECT_NE(details.find("U+0378 set as glyph 0"), std::string::npos);
      EXPECT_NE(row["summary"].get<std::string>().find("1 glyph(s) in no face"), std::string::npos);
    } else {
      // With nothing missing the members are left out altogether, not written as an empty list and
      // a zero.
      EXPECT_FALSE(report.contains("missing_glyphs")) << c.name;
      EXPECT_FALSE(report.contains("missing_glyph_count")) << c.name;
    }
  }
  // Text every face of its style has: nothing to say.
  const auto plain = call("vmr_run_preflight", {{"payload", {{"document", fixture}}}});
  const nlohmann::json report = parsed(plain.payload)["report"];
  EXPECT_EQ(fonts_row(report)["status"], "Pass");
  EXPECT_FALSE(report.contains("fallback_faces"));
}

TEST_F(DocumentCommands, PreflightAnswersServiceFailuresAsData) {
  // No document has been opened in this shell yet. That failure comes from the service and is a
  // resolved answer with success false, unlike the lock failure at the end, which rejects the
  // call.
  const auto empty = call("vmr_run_preflight", {{"payload", nlohmann::json::object()}});
  EXPECT_EQ(
      empty,
      resolved(
          R"({"success":false,"error":"Validation error: No active document in workspace session"})"));
  const auto ran =
      call("vmr_run_preflight", {{"payload", {{"document", fixture}, {"standard", " PDFX4 "}}}});
  ASSERT_TRUE(ran.ok);
  EXPECT_TRUE(ran.payload.starts_with(R"({"success":true,"report":{)")) << ran.payload;
  EXPECT_EQ(ran.payload.find("\"error\""), std::string::npos);
  // As with the typeset answer, "success" stands first out of key order, so only the part from
  // "report" on is checked for form.
  EXPECT_TRUE(in_tree_form("{" + ran.payload.substr(ran.payload.find("\"report\""))));
  const auto x1a = call("vmr_run_preflight", {{"payload", {{"document", fixture}}}});
  // The standard was given in capitals with spaces around it. A result that differs from the run
  // without one shows that the name was recognised and not dropped for the default.
  EXPECT_NE(parsed(ran.payload)["report"]["pdfx_standard"],
            parsed(x1a.payload)["report"]["pdfx_standard"]);
  // Comes last because the session refuses work from here on. The payload is the same as in the
  // first call, so the change from data to rejection is due to the lock alone.
  t.state().session->poison();
  EXPECT_EQ(call("vmr_run_preflight", {{"payload", nlohmann::json::object()}}),
            rejected("WorkspaceSession lock poisoned"));
}

}  // namespace
}  // namespace vmr::app
