#include "vmr/core/transaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_fixtures.hpp"
#include "generated_document.hpp"
#include "vmr/base/log.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/core/span_list.hpp"

namespace {

using namespace vmr::core;
using fixtures::test_id;

const Ulid kSection = test_id(1);
const Ulid kMissing = test_id(999);

ParagraphNode para(std::uint64_t id, std::string index, std::string text,
                   std::vector<TextSpan> spans = {}) {
  ParagraphNode p;
  p.id = test_id(id);
  p.index = std::move(index);
  p.style_id = "body";
  p.text = std::move(text);
  p.spans = std::move(spans);
  return p;
}

CharacterFormat bold() {
  CharacterFormat f;
  f.font_weight = 700;
  return f;
}

// One section, flows "main" (paragraphs 10, 11, 12) and "rashi" (20), and a
// second section holding paragraph 30.
DocumentRoot small_document() {
  DocumentRoot d = fixtures::minimal_document();
  SectionNode s;
  s.id = kSection;
  s.name = "א";
  s.page_style = "default";
  s.flows = {Flow{"main",
                  FlowType::Main,
                  {para(10, "b", "0123456789", {{2, 5, bold()}}), para(11, "d", "abc"),
                   para(12, "f", "xyz")},
                  {},
                  {}},
             Flow{"rashi", FlowType::CommentA, {para(20, "m", "רש\"י")}, {}, {}}};
  SectionNode other;
  other.id = test_id(2);
  other.name = "ב";
  other.page_style = "default";
  other.flows = {Flow{"main", FlowType::Main, {para(30, "m", "other")}, {}, {}}};
  d.sections = {s, other};
  return d;
}

std::string bytes(const DocumentRoot& d) {
  std::string out;
  EXPECT_TRUE(write_document_json(out, d));
  return out;
}

const ParagraphNode& paragraph(const DocumentRoot& d, std::uint64_t id) {
  for (const auto& s : d.sections)
    for (const auto& f : s.flows)
      for (const auto& p : f.paragraphs)
        if (p.id == test_id(id)) return p;
  throw std::runtime_error("no paragraph");
}

TEST(Transaction, InverseLabels) {
  const struct {
    const char* label;
    const char* inverse;
  } cases[] = {{"", "Undo: "},
               {"Bold", "Undo: Bold"},
               {"Undo: Bold", "Bold"},
               {"Undo:Bold", "Undo: Undo:Bold"},
               {"undo: Bold", "Undo: undo: Bold"},
               {"Undo: ", ""},
               {"Undo: Undo: x", "Undo: x"}};
  for (const auto& c : cases) {
    DocumentRoot d = small_document();
    auto inverse = apply_transaction(Transaction{c.label, {}}, d);
    ASSERT_TRUE(inverse);
    EXPECT_EQ(inverse->label, c.inverse) << c.label;
    EXPECT_TRUE(inverse->ops.empty());
  }
}

TEST(Transaction, ErrorTexts) {
  const Ulid p = test_id(10);
  const std::string pid = format_ulid(p);
  const struct {
    TransactionOp op;
    std::string display;
  } cases[] = {
      {InsertText{kMissing, 0, "x"}, "Node not found: " + format_ulid(kMissing)},
      {DeleteText{p, 0, "01234567890", {}},
       "Invalid transaction: cannot delete 11 characters from a paragraph of 10"},
      {DeleteText{p, 4, "x", {}}, "Invalid transaction: text at offset 4 of paragraph " + pid +
                                      " does not match the text to delete"},
      {InsertParagraph{test_id(3), "main", para(30, "z", "")},
       "Invalid transaction: paragraph " + format_ulid(test_id(30)) + " already exists"},
      {InsertParagraph{kMissing, "main", para(40, "z", "")},
       "Node not found: " + format_ulid(kMissing)},
      {InsertParagraph{kSection, "ramban", para(40, "z", "")}, "Flow not found: ramban"},
      {DeleteParagraph{kSection, "main", para(20, "m", "")},
       "Node not found: " + format_ulid(test_id(20))},
      {SplitParagraph{kSection, "main", p, 3, para(11, "c", "")},
       "Invalid transaction: paragraph " + format_ulid(test_id(11)) + " already exists"},
      {MergeParagraphs{kSection, "main", test_id(12), para(13, "", "")},
       "Invalid transaction: no subsequent paragraph to merge into " + format_ulid(test_id(12))},
      {MergeParagraphs{kSection, "main", p, para(12, "", "")},
       "Invalid transaction: subsequent paragraph " + format_ulid(test_id(11)) +
           " does not match expected " + format_ulid(test_id(12))},
  };
  for (const auto& c : cases) {
    DocumentRoot d = small_document();
    const std::string before = bytes(d);
    auto inverse = apply_operation(c.op, d);
    ASSERT_FALSE(inverse) << c.display;
    EXPECT_EQ(inverse.error().display(), c.display);
    EXPECT_EQ(bytes(d), before) << c.display;  // a failed operation changes nothing
  }
}

TEST(Transaction, TextOperationsClampAndNormalise) {
  DocumentRoot d = small_document();
  // Past the end: appended, and the inverse names where it went.
  auto inv = apply_operation(InsertText{test_id(11), 50, "de"}, d);
  ASSERT_TRUE(inv);
  EXPECT_EQ(paragraph(d, 11).text, "abcde");
  EXPECT_EQ(std::get<DeleteText>(*inv), (DeleteText{test_id(11), 3, "de", {}}));

  // Qamats before dagesh is stored dagesh first; the inverse carries what was stored.
  const std::string qamats_dagesh = "\u05D1\u05B8\u05BC";
  const std::string dagesh_qamats = "\u05D1\u05BC\u05B8";
  inv = apply_operation(InsertText{test_id(12), 0, qamats_dagesh}, d);
  ASSERT_TRUE(inv);
  EXPECT_EQ(paragraph(d, 12).text, dagesh_qamats + "xyz");
  EXPECT_EQ(std::get<DeleteText>(*inv).text, dagesh_qamats);
  // ... and deleting it by its other order still finds it.
  ASSERT_TRUE(apply_operation(DeleteText{test_id(12), 0, qamats_dagesh, {}}, d));
  EXPECT_EQ(paragraph(d, 12).text, "xyz");

  // A paragraph kept in standard NFC order (qamats before dagesh) matches the
  // text as it stands, though the normalised form differs.
  d.sections[0].flows[0].paragraphs[2].text = qamats_dagesh + "xyz";
  inv = apply_operation(DeleteText{test_id(12), 0, qamats_dagesh, {}}, d);
  ASSERT_TRUE(inv) << inv.error().display();
  EXPECT_EQ(paragraph(d, 12).text, "xyz");

  // Three characters at offset 100 of ten: the last three, offset 7 in the inverse.
  inv = apply_operation(DeleteText{test_id(10), 100, "789", {}}, d);
  ASSERT_TRUE(inv);
  EXPECT_EQ(paragraph(d, 10).text, "0123456");
  EXPECT_EQ(std::get<InsertFormattedText>(*inv).offset, 7u);
}

TEST(Transaction, FormattingOperationsReturnBothSides) {
  DocumentRoot d = small_document();
  const std::string before = bytes(d);
  for (const ApplyFormat& op :
       {ApplyFormat{test_id(10), 0, 4, CharacterFormat{}, {}},
        ApplyFormat{test_id(10), 8, 40, bold(), {}}, ApplyFormat{test_id(10), 12, 3, bold(), {}}}) {
    auto inv = apply_operation(op, d);
    ASSERT_TRUE(inv);
    const auto& r = std::get<ReplaceSpans>(*inv);
    if (op.start == 8) {
      EXPECT_EQ(r.start, 8u);
      EXPECT_EQ(r.end, 10u);
      EXPECT_TRUE(r.spans.empty());
      EXPECT_EQ(r.previous_spans, (std::vector<TextSpan>{{0, 2, bold()}}));
      ASSERT_TRUE(apply_operation(r, d));
    } else {
      EXPECT_EQ(r.spans, r.previous_spans);  // nothing changed
    }
    EXPECT_EQ(bytes(d), before);
  }
}

TEST(Transaction, AFailingOperationRollsBackThoseBefore) {
  DocumentRoot d = small_document();
  const std::string before = bytes(d);
  const Transaction t{
      "Plugin: x",
      {SetParagraphStyle{test_id(10), "heading", ""}, InsertText{test_id(11), 0, "new "},
       SplitParagraph{kSection, "main", test_id(10), 4, para(14, "c", "")},
       SetParagraphStyle{kMissing, "heading", ""}}};
  auto result = apply_transaction(t, d);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            (DocumentOpError{DocumentOpErrorKind::NodeNotFound, format_ulid(kMissing)}));
  EXPECT_EQ(bytes(d), before);
}

std::vector<std::string> g_log;
void capture(vmr::log::Level level, std::string_view target, std::string_view message) {
  if (level == vmr::log::Level::Error)
    g_log.push_back(std::string(target) + " " + std::string(message));
}

TEST(Transaction, AFailedRollbackStepIsLoggedAndTheRestStillRun) {
  // A damaged document holds paragraph 30's id twice: once its deletion is
  // applied, putting it back finds the other copy and fails.
  DocumentRoot d = small_document();
  d.sections[0].flows[1].paragraphs.push_back(para(30, "n", "copy"));
  const Transaction t{
      "Fix",
      {SetParagraphStyle{test_id(10), "heading", ""},
       DeleteParagraph{test_id(2), "main", para(30, "", "")}, InsertText{kMissing, 0, "x"}}};
  g_log.clear();
  const auto previous = vmr::log::set_sink(&capture);
  auto result = apply_transaction(t, d);
  vmr::log::set_sink(previous);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, DocumentOpErrorKind::NodeNotFound);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0],
            "vmr_core::transaction rollback of 'Fix' failed: Invalid transaction: paragraph " +
                format_ulid(test_id(30)) + " already exists");
  EXPECT_EQ(paragraph(d, 10).style_id, "body");  // the earlier step was still undone
}

TEST(ParagraphOperations, InsertPlacesByIndex) {
  const struct {
    const char* what;
    std::vector<std::string> keys;  // the flow's keys before
    std::string key;
    std::vector<std::string> after;  // keys after, the new one marked by '*'
  } cases[] = {
      {"empty flow", {}, "m", {"m*"}},
      {"between", {"b", "d", "f"}, "c", {"b", "c*", "d", "f"}},
      {"equal key goes after", {"b", "d", "f"}, "d", {"b", "d", "d*", "f"}},
      {"prefix sorts first", {"b", "ba"}, "b", {"b", "b*", "ba"}},
      {"out of order: appended and sorted", {"f", "b", "d"}, "c", {"b", "c*", "d", "f"}},
  };
  for (const auto& c : cases) {
    DocumentRoot d = small_document();
    Flow& flow = d.sections[0].flows[0];
    flow.paragraphs.clear();
    std::uint64_t id = 50;
    for (const auto& k : c.keys) flow.paragraphs.push_back(para(id++, k, k));
    ParagraphNode added = para(99, c.key, "*");
    auto inv = apply_operation(InsertParagraph{kSection, "main", added}, d);
    ASSERT_TRUE(inv) << c.what;
    EXPECT_EQ(std::get<DeleteParagraph>(*inv), (DeleteParagraph{kSection, "main", added}));
    std::vector<std::string> got;
    for (const auto& p : flow.paragraphs) got.push_back(p.index + (p.text == "*" ? "*" : ""));
    EXPECT_EQ(got, c.after) << c.what;
  }
}

TEST(ParagraphOperations, SplitAndMergeUndoEachOther) {
  const struct {
    std::size_t offset;
    const char* first;
    const char* tail;
  } cases[] = {
      {0, "", "0123456789"}, {3, "012", "3456789"}, {10, "0123456789", ""}, {99, "0123456789", ""}};
  for (const auto& c : cases) {
    DocumentRoot d = small_document();
    const std::string before = bytes(d);
    ParagraphNode fresh = para(15, "c", "ignored", {{0, 1, bold()}});
    fresh.style_id = "heading";
    auto inv = apply_operation(SplitParagraph{kSection, "main", test_id(10), c.offset, fresh}, d);
    ASSERT_TRUE(inv);
    const auto& paragraphs = d.sections[0].flows[0].paragraphs;
    EXPECT_EQ(paragraphs[0].text, c.first);
    EXPECT_EQ(paragraphs[1].id, test_id(15));
    EXPECT_EQ(paragraphs[1].text, c.tail);
    EXPECT_EQ(paragraphs[1].style_id, "heading");
    if (c.offset == 3) {
      // The span across the cut is divided between the two.
      EXPECT_EQ(paragraphs[0].spans, (std::vector<TextSpan>{{2, 3, bold()}}));
      EXPECT_EQ(paragraphs[1].spans, (std::vector<TextSpan>{{0, 2, bold()}}));
    }
    auto back = apply_operation(*inv, d);
    ASSERT_TRUE(back);
    EXPECT_EQ(bytes(d), before) << c.offset;
    EXPECT_EQ(std::get<SplitParagraph>(*back).offset, std::string_view(c.first).size());
  }
}

// Random edits of a generated document, built against a scratch copy so that
// most of them apply; a few name a paragraph that is not there.
TransactionOp random_op(generated::TestRng& rng, const DocumentRoot& d, std::uint64_t& next_id) {
  const SectionNode& s = d.sections[rng.below(d.sections.size())];
  const Flow& f = s.flows[rng.below(s.flows.size())];
  if (f.paragraphs.empty()) return InsertParagraph{s.id, f.id, para(next_id++, "m", "ראשון")};
  const std::size_t at = rng.below(f.paragraphs.size());
  const ParagraphNode& p = f.paragraphs[at];
  const std::size_t length = char_count(p.text);
  const std::size_t a = rng.below(length + 1);
  const std::size_t b = a + rng.below(length - a + 1);
  const auto key_after = [&] {
    std::optional<OrderKey> upper;
    if (at + 1 < f.paragraphs.size()) upper = f.paragraphs[at + 1].index;
    return order_key_between(p.index, upper).value_or("m");
  };
  CharacterFormat format;
  format.italic = rng.below(2) == 0;
  switch (rng.below(12)) {
    case 0:
      return InsertText{p.id, rng.below(length + 3), generated::hebrew_words(rng, 2, true)};
    case 1:
      return InsertFormattedText{p.id, a, "x\u05B8\u05BCy", {{0, 2, format}, {1, 9, bold()}}};
    case 2:
      return DeleteText{p.id, a, std::string(vmr::utf8::slice(p.text, a, b)), {}};
    case 3:
      return ApplyFormat{p.id, a, b, format, {}};
    case 4:
      return ReplaceSpans{p.id, a, b, {{0, 1, bold()}, {1, 3, format}}, {}};
    case 5:
      return SetParagraphStyle{p.id, "style-" + std::to_string(rng.below(3)), {}};
    case 6: {
      StylePatch patch;
      patch.font_size_pt = 9.0f + static_cast<float>(rng.below(5));
      return SetStylePatches{p.id, {patch}, {}};
    }
    case 7:
      return InsertParagraph{s.id, f.id, para(next_id++, key_after(), "חדש")};
    case 8:
      return DeleteParagraph{s.id, f.id, p};
    case 9:
      return SplitParagraph{s.id, f.id, p.id, a, para(next_id++, key_after(), "")};
    case 10:
      if (at + 1 < f.paragraphs.size())
        return MergeParagraphs{s.id, f.id, p.id, f.paragraphs[at + 1]};
      return MergeParagraphs{s.id, f.id, p.id, p};
    default:
      return SetParagraphStyle{rng.below(4) == 0 ? kMissing : p.id, "x", {}};
  }
}

TEST(Transaction, InverseRestoresTheWrittenBytes) {
  generated::TestRng rng(99);
  std::uint64_t next_id = 5000;
  std::size_t applied = 0, failed = 0;
  for (int round = 0; round < 60; ++round) {
    DocumentRoot d = generated::generated_document(static_cast<std::uint64_t>(round), 2, 4);
    const std::string before = bytes(d);
    Transaction t{"Edit " + std::to_string(round), {}};
    DocumentRoot scratch = d;
    for (std::size_t n = 1 + rng.below(8); n > 0; --n) {
      t.ops.push_back(random_op(rng, scratch, next_id));
      (void)apply_operation(t.ops.back(), scratch);
    }
    auto inverse = apply_transaction(t, d);
    if (!inverse) {
      ++failed;
      EXPECT_EQ(bytes(d), before) << "round " << round;
      continue;
    }
    ++applied;
    const std::string after = bytes(d);
    auto redo = apply_transaction(*inverse, d);
    ASSERT_TRUE(redo) << "round " << round << ": " << redo.error().display();
    EXPECT_EQ(bytes(d), before) << "round " << round;
    EXPECT_EQ(redo->label, t.label);
    ASSERT_TRUE(apply_transaction(*redo, d));
    EXPECT_EQ(bytes(d), after) << "round " << round;
  }
  EXPECT_GT(applied, 20u);
  EXPECT_GT(failed, 3u);
}

}  // namespace
