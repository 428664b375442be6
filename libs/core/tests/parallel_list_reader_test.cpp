// A large document's section and paragraph lists read on several threads
// against the serial reading of the same text: the same document from a
// good text, the same error at the same place from a broken one, wherever in
// the lists the fault stands.
#include "vmr/core/parallel_list_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated_document.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/document_root_read.hpp"

namespace vmr::core {
namespace {

// A book of one section whose three flows are each well above the size at
// which a list is read in parallel, and one of many small chapters, whose
// section list is.
std::string written(const DocumentRoot& document) {
  std::string out;
  if (!write_document_json(out, document)) out.clear();
  return out;
}
const std::string& long_flows() {
  static const std::string text = written(generated::generated_document(7, 1, 450));
  return text;
}
const std::string& many_chapters() {
  static const std::string text = written(generated::generated_document(8, 30, 5));
  return text;
}

std::string outcome(std::string_view text) {
  auto read = parse_document_root(text);
  if (!read) return read.error().display();
  std::string out;
  if (!write_document_json(out, *read)) return "not written";
  return "ok " + out;
}

std::string serial_outcome(std::string_view text) {
  const SerialListReading serial;
  return outcome(text);
}

// The offset of the `style_id` key of the paragraph that stands `share` of
// the way through the document (0 the first, 1 the last).
std::size_t style_key(const std::string& text, double share) {
  std::vector<std::size_t> at;
  for (std::size_t p = text.find("\"style_id\""); p != std::string::npos;
       p = text.find("\"style_id\"", p + 1))
    at.push_back(p);
  return at[static_cast<std::size_t>(share * static_cast<double>(at.size() - 1))];
}

// The list after `key` read both ways: the same elements, the cursor left
// at the same place.
template <class Reader>
void expect_read_alike(const std::string& text, std::string_view key) {
  ASSERT_FALSE(text.empty());
  const std::size_t list = text.find(key) + key.size();
  json::TextCursor parallel(text);
  parallel.seek(list);
  const auto read = Reader::read_in_parallel(parallel);
  ASSERT_TRUE(read.has_value()) << "the list was not read in parallel";

  json::TextCursor serial(text);
  serial.seek(list);
  json::TextSource source(serial);
  const auto expected = Reader::Serial::read(source);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(*read, *expected);
  EXPECT_EQ(parallel.offset(), serial.offset());

  const std::string whole = outcome(text);
  EXPECT_EQ(whole, "ok " + text);
  EXPECT_EQ(serial_outcome(text), whole);
}

TEST(ParallelListReader, ReadsAListAsTheSerialReadingDoesAndLeavesTheCursorAlike) {
  expect_read_alike<ParagraphListReader>(long_flows(), "\"paragraphs\": ");
  expect_read_alike<SectionListReader>(many_chapters(), "\"sections\": ");
}

TEST(ParallelListReader, ASmallListIsLeftToTheSerialReading) {
  const std::string text =
      R"([{"id": "01HZ0000000000000000000001", "index": "m", "style_id": "body", "text": "x"}])";
  json::TextCursor cursor(text);
  EXPECT_FALSE(ParagraphListReader::read_in_parallel(cursor).has_value());
  EXPECT_EQ(cursor.offset(), 0u);
}

struct Fault {
  const char* name;
  std::string (*apply)(std::string text, std::size_t style_key);
  std::string message;  // empty: whatever the serial reading says
};

std::string replaced(std::string text, std::size_t at, std::string_view from, std::string_view to) {
  EXPECT_EQ(text.compare(at, from.size(), from), 0) << from;
  return text.replace(at, from.size(), to);
}

const Fault kFaults[] = {
    {"a required key misspelt",
     [](std::string t, std::size_t at) { return replaced(t, at, "\"style_id\"", "\"style_ix\""); },
     "missing field `style_id`"},
    {"a key given twice",
     [](std::string t, std::size_t at) {
       return replaced(t, at, "\"style_id\": \"body\"",
                       "\"style_id\": \"body\", \"style_id\": \"x\"");
     },
     "duplicate field `style_id`"},
    {"a value of the wrong kind",
     [](std::string t, std::size_t at) {
       return replaced(t, at, "\"style_id\": \"body\"", "\"style_id\": 5");
     },
     "invalid type: integer `5`, expected a string"},
    {"a bad escape",
     [](std::string t, std::size_t at) {
       return replaced(t, at, "\"style_id\": \"body\"", "\"style_id\": \"bo\\qdy\"");
     },
     "invalid escape"},
    {"a control byte in a string",
     [](std::string t, std::size_t at) {
       return replaced(t, at, "\"style_id\": \"body\"", "\"style_id\": \"bo\x01\"");
     },
     "control character (\\u0000-\\u001F) found while parsing a string"},
    {"a bad identifier",
     [](std::string t, std::size_t at) {
       const std::size_t id = t.rfind("\"id\": \"", at) + std::string_view("\"id\": \"").size();
       t[id] = 'U';
       return t;
     },
     "Invalid character in ULID string"},
    {"a paragraph not separated from the one before",
     [](std::string t, std::size_t at) {
       const std::size_t open = t.rfind('{', at);
       return t.erase(t.rfind(',', open), 1);
     },
     ""},
    {"an empty element before a paragraph",
     [](std::string t, std::size_t at) { return t.insert(t.rfind('{', at), ","); },
     "expected value"},
    {"a string left open, which moves every quote after it",
     [](std::string t, std::size_t at) {
       return replaced(t, at, "\"style_id\": \"body\"", "\"style_id\": \"body");
     },
     ""},
    // Deep enough to pass on a fresh budget, not at a paragraph's depth.
    {"a numbering scheme nested past the budget",
     [](std::string t, std::size_t at) {
       std::string scheme = "\"Arabic\"";
       for (int i = 0; i < 62; ++i)
         scheme = R"({"Custom": {"prefix": "", "base": )" + scheme + R"(, "suffix": ""}})";
       return t.insert(at, "\"numbering_scheme\": " + scheme + ", ");
     },
     "recursion limit exceeded"},
    {"the text cut off", [](std::string t, std::size_t at) { return t.substr(0, at + 5); },
     "EOF while parsing a string"},
};

TEST(ParallelListReader, ABrokenListFailsAsTheSerialReadingFails) {
  const struct {
    const char* name;
    double share;
  } places[] = {{"the first paragraph", 0.0},
                {"a paragraph a third of the way", 0.34},
                {"a paragraph in the middle", 0.5},
                {"the last paragraph", 1.0}};
  for (const std::string* book : {&long_flows(), &many_chapters()}) {
    const std::string& text = *book;
    ASSERT_FALSE(text.empty());
    for (const auto& place : places) {
      for (const Fault& fault : kFaults) {
        SCOPED_TRACE(std::string(fault.name) + " in " + place.name +
                     (book == &long_flows() ? " of the long flows" : " of the many chapters"));
        const std::string broken = fault.apply(text, style_key(text, place.share));
        const std::string serial = serial_outcome(broken);
        EXPECT_FALSE(serial.starts_with("ok ")) << serial;
        if (!fault.message.empty()) {
          EXPECT_TRUE(serial.starts_with(fault.message + " at line ")) << serial;
        }
        // An error is short; a document read where none should be is cut to its start.
        EXPECT_EQ(outcome(broken).substr(0, 200), serial);
      }
    }
  }
}

TEST(ParallelListReader, AnUndeclaredKeyNestedDeeperThanTheBudgetIsSkippedAsSerially) {
  const std::string& text = long_flows();
  const std::string deep = "\"deep\": " + std::string(200, '[') + std::string(200, ']') + ", ";
  const std::string with_deep = std::string(text).insert(style_key(text, 0.5), deep);
  const std::string serial = serial_outcome(with_deep);
  EXPECT_TRUE(serial.starts_with("ok ")) << serial;
  EXPECT_EQ(outcome(with_deep), serial);
}

}  // namespace
}  // namespace vmr::core
