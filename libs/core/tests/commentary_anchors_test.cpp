/*
 * Exercises the path from commentary text to anchors in the main text: Hebrew words are split out,
 * a catchword is taken from the start of each comment, and the catchword is looked up in the main
 * paragraphs. Each commentary flow is walked in order, and a comment never anchors before the one
 * preceding it in its flow. Results land in one map that is read from both sides, by comment and
 * by main paragraph. Hand-written expectations fix the rules, and a scanning reference
 * implementation must give an equal map for the same flows.
 */
#include "vmr/core/commentary_anchors.hpp"

#include <gtest/gtest.h>

#include "document_fixtures.hpp"
#include "generated_document.hpp"
#include "reference_algorithms.hpp"

namespace {

using namespace vmr::core;
using fixtures::test_id;
using Words = std::vector<std::string>;

// The numeric id is the handle the tests use later to find a paragraph's anchor, so ids must
// differ within a test. Index and style are fixed filler shared by all paragraphs.
ParagraphNode para(std::uint64_t id, std::string text) {
  ParagraphNode p;
  p.id = test_id(id);
  p.index = "m";
  p.style_id = "body";
  p.text = std::move(text);
  return p;
}

Flow flow(std::string id, FlowType type, std::vector<ParagraphNode> paragraphs) {
  return Flow{std::move(id), type, std::move(paragraphs), std::nullopt, std::nullopt};
}

TEST(SplitWords, KeepsBareHebrewLettersSplitAtWhiteSpace) {
  // Only white space separates words. In the third case the comma vanishes without splitting,
  // giving one word of two letters, while the em space, the no-break space and the newline with
  // tab each end a word. Latin letters and digits yield no words, so such text gives an empty list
  // rather than empty strings.
  const struct {
    const char* text;
    Words words;
  } cases[] = {
      {"בְּרֵאשִׁ֖ית בָּרָ֣א", {"בראשית", "ברא"}},  // points and accents go
      {"כָּל־הָאָרֶץ", {"כלהארץ"}},            // a maqaf joins
      {"א,ב.\u2003ג\u00A0ד\n\tה", {"אב", "ג", "ד", "ה"}},
      {"Latin 123 text", {}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_words(c.text), c.words) << c.text;
}

TEST(CommentaryLemma, TakesTheFirstRuleThatYieldsWords) {
  // Rules are tried in turn: bold or strong text, then the words before a colon, a dash or a full
  // stop, then the opening three words. A rule that gives no Hebrew words passes to the next, as
  // with bold "abc". A hyphen joins two words while the colon rule counts, so the fourth case has
  // seven words there, which is too many, and the hyphen then splits off the first two.
  const struct {
    const char* text;
    Words lemma;
  } cases[] = {
      {"<b>בראשית ברא</b> אלהים: פירוש", {"בראשית", "ברא"}},
      {"<b></b>ויאמר אלהים: יהי אור", {"ויאמר", "אלהים"}},  // empty bold pair
      {"<b>abc</b> <strong>והארץ</strong> היתה", {"והארץ"}},
      {"א ב-ג ד ה ו ז ח: ט", {"א", "ב"}},       // seven words before the colon: the hyphen's turn
      {"א ב ג ד ה ו ז ח: ט", {"א", "ב", "ג"}},  // no separator fits: opening words
      {"אחד \u2014 שתים", {"אחד"}},
      {"Latin: אבג דהו. זחט", {"אבג", "דהו"}},  // no Hebrew word before the colon
      {"רק מילים", {"רק", "מילים"}},
      {"Latin only.", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(commentary_lemma(c.text), c.lemma) << c.text;
}

// Main text of three paragraphs; the full phrase "ויאמר אלהים יהי" only in the third.
SectionNode tractate() {
  SectionNode s;
  s.id = test_id(1);
  s.name = "פרק";
  s.page_style = "default";
  // The main flow must come first, because the tests pass flows[0] as the main text and the rest
  // as commentaries.
  s.flows = {
      flow("main", FlowType::Main,
           {para(10, "וַיֹּ֣אמֶר משה אל העם"), para(11, "כָּל־הָאָרֶץ היתה תהו"),
            para(12, "ויאמר אלהים יהי אור")}),
      flow("rashi", FlowType::CommentA,
           {para(20, "<b>ויאמר אלהים יהי</b> פירוש"),  // first word in the first paragraph
            para(21, "Latin only"),                    // no lemma
            para(22, "כל הארץ: אינו כתוב כך"),         // joined form only matches joined
            para(23, "כָּל־הָאָ֫רֶץ - כך"),                  // pointed, joined: the second paragraph
            para(24, "היתה תהו: ובהו")}),              // fifth paragraph: priority 4
      flow("tosafot", FlowType::CommentB,
           {para(30, "<strong>ויאמר</strong> עוד"), para(31, "אור: גדול")}),
  };
  return s;
}

TEST(CommentaryAnchors, AnchorsFollowTheirFlowAndTheWholeCatchword) {
  const SectionNode s = tractate();
  const MultiFlowAnchorMap map =
      build_multi_flow_anchors(s.flows[0], std::span<const Flow>(s.flows).subspan(1));
  const struct {
    std::uint64_t commentary;
    const char* flow;
    // Empty when the comment gets no anchor at all.
    std::optional<std::uint64_t> main;
    const char* label;
    // Zero-based place of the comment in its flow. A comment without a catchword still uses up its
    // number, so the one after 21 has priority 2.
    std::uint32_t priority;
  } cases[] = {
      // The whole catchword in the third paragraph wins over its first word in the first.
      {20, "rashi", 12, "ויאמר אלהים יהי", 0},
      {21, "rashi", std::nullopt, "", 1},
      // Nothing of these from the third paragraph on: they stay with the comment before.
      {22, "rashi", 12, "כל הארץ", 2},
      {23, "rashi", 12, "כלהארץ", 3},
      {24, "rashi", 12, "היתה תהו", 4},
      // Another flow starts again at the first paragraph.
      {30, "tosafot", 10, "ויאמר", 0},
      {31, "tosafot", 12, "אור", 1},
  };
  for (const auto& c : cases) {
    const AnchorDefinition* a = anchor_for_commentary_node(map, test_id(c.commentary));
    // A mismatch ends the test here, so past the next line both the anchor and the expected
    // paragraph exist and can be dereferenced.
    ASSERT_EQ(a != nullptr, c.main.has_value()) << c.commentary;
    if (!a) continue;
    const std::string id = std::string("anc_") + c.flow + "_" + format_ulid(test_id(c.commentary));
    EXPECT_EQ(a->id, id);
    EXPECT_EQ(a->primary_flow_id, "main");
    EXPECT_EQ(a->primary_node_id, test_id(*c.main));
    // The position is the same wherever the words stand in the paragraph: comment 31 matches the
    // last word of paragraph 12 and gets the same anchor position as comment 20, which matches the
    // first.
    EXPECT_EQ(a->primary_anchor, (TextAnchor{test_id(*c.main), "a", AnchorBias::Before}));
    EXPECT_EQ(a->label, c.label);
    // Each anchor built from a flow carries exactly one link, to the comment it was made for.
    EXPECT_EQ(map.anchor_to_commentaries.at(id),
              (std::vector<CommentaryLink>{{c.flow, test_id(c.commentary), id, c.priority}}));
  }
  // A main paragraph lists its anchors in the order they were made.
  const auto anchor_id = [](const char* flow, std::uint64_t n) {
    return std::string("anc_") + flow + "_" + format_ulid(test_id(n));
  };
  EXPECT_EQ(map.primary_node_to_anchors.at(test_id(12)),
            (Words{anchor_id("rashi", 20), anchor_id("rashi", 22), anchor_id("rashi", 23),
                   anchor_id("rashi", 24), anchor_id("tosafot", 31)}));
  const auto links = commentaries_for_primary_node(map, test_id(12));
  // Must stop the test on a wrong size, since links[4] is read below.
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[0]->commentary_node_id, test_id(20));
  EXPECT_EQ(links[4]->commentary_node_id, test_id(31));
  EXPECT_EQ(commentaries_for_primary_node(map, test_id(10)).size(), 1u);
  EXPECT_TRUE(commentaries_for_primary_node(map, test_id(99)).empty());
  // An empty main flow anchors nothing.
  EXPECT_EQ(build_multi_flow_anchors(flow("main", FlowType::Main, {}),
                                     std::span<const Flow>(s.flows).subspan(1)),
            MultiFlowAnchorMap{});
}

// A page of a tractate's opening: catchwords whose first words ("עד", "אמר",
// "רבי") recur all over the main text.
TEST(CommentaryAnchors, CatchwordsWhoseFirstWordsRecur) {
  // Expected anchors below are zero-based positions in this list, so inserting or reordering
  // paragraphs shifts them.
  const std::vector<std::string> main_text = {
      "מאימתי קורין את שמע בערבית משעה שהכהנים נכנסים לאכול בתרומתן",
      "עד סוף האשמורה הראשונה דברי רבי אליעזר וחכמים אומרים עד חצות",
      "רבן גמליאל אומר עד שיעלה עמוד השחר מעשה ובאו בניו מבית המשתה",
      "אמרו לו לא קרינו את שמע אמר להם אם לא עלה עמוד השחר חייבין אתם לקרות",
      "ולא זו בלבד אמרו אלא כל מה שאמרו חכמים עד חצות מצותן עד שיעלה עמוד השחר",
  };
  // In "twice", the second comment may reuse paragraph 2 because the search includes the paragraph
  // of the comment before it. The third moves on to 3, so the last finds the same words in 4. In
  // "part", the first catchword has two words in a row in paragraph 1 but only its last word in
  // paragraph 2, so 1 wins. In "never", the first comment stays without an anchor although its
  // second word occurs in paragraph 3.
  const struct {
    const char* name;
    std::vector<const char*> comments;
    std::vector<int> anchors;  // main paragraph of each comment, -1 for none
  } cases[] = {
      {"early: the first word in an earlier paragraph than the whole catchword",
       {"מאימתי קורין. פירוש כשהכהנים טהורים", "עד שיעלה עמוד השחר. כל הלילה קרוי זמן שכיבה",
        "מעשה ובאו בניו. מבית המשתה היו באים"},
       {0, 2, 2}},
      {"late: a catchword whose words stand only before the comment before it",
       {"אמרו לו. בני רבן גמליאל", "משעה שהכהנים נכנסים. ואין זה זמן קריאה",
        "חייבין אתם. כדרכו של רבן גמליאל"},
       {3, 3, 3}},
      {"never: nowhere in the main text, first in its flow and after another",
       {"ושמואל אמר. אין זה כאן", "דברי רבי אליעזר. שאמר עד סוף האשמורה",
        "ורב הונא מתני. הכי גרסינן"},
       {-1, 1, 1}},
      {"twice: the same catchword in two paragraphs, each from the comment before it",
       {"עד שיעלה עמוד השחר. דברי רבן גמליאל", "עד שיעלה עמוד השחר. בסוף המשנה",
        "אמרו לו. אחר כך", "עד שיעלה עמוד השחר. חזר ושנה"},
       {2, 2, 3, 4}},
      {"part of the catchword: the paragraph holding most of its words in a row",
       {"רבי אליעזר אומר. מה שנאמר", "עד חצות מצותן. כאן הוא שנאמר"}, {1, 4}},
  };
  for (const auto& c : cases) {
    std::vector<ParagraphNode> main;
    // Main ids start at 100 and comment ids at 200, so the two ranges cannot meet and i maps
    // straight back to a table row.
    for (std::size_t i = 0; i < main_text.size(); ++i) main.push_back(para(100 + i, main_text[i]));
    std::vector<ParagraphNode> comments;
    for (std::size_t i = 0; i < c.comments.size(); ++i)
      comments.push_back(para(200 + i, c.comments[i]));
    const std::vector<Flow> flows = {flow("main", FlowType::Main, std::move(main)),
                                     flow("rashi", FlowType::CommentA, std::move(comments))};
    const auto commentaries = std::span<const Flow>(flows).subspan(1);
    const MultiFlowAnchorMap map = build_multi_flow_anchors(flows[0], commentaries);
    // Equality with the reference covers the whole map, while the loop below checks positions by
    // hand, which catches an error both implementations share.
    EXPECT_EQ(map, reference::scanning_anchors(flows[0], commentaries)) << c.name;
    for (std::size_t i = 0; i < c.comments.size(); ++i) {
      const AnchorDefinition* a = anchor_for_commentary_node(map, test_id(200 + i));
      // Turns the anchored paragraph's id back into its position. An id that is not in the main
      // flow gives 5, the list's size, which matches no expected value.
      const int got = a ? static_cast<int>(std::find_if(flows[0].paragraphs.begin(),
                                                        flows[0].paragraphs.end(),
                                                        [&](const ParagraphNode& p) {
                                                          return p.id == a->primary_node_id;
                                                        }) -
                                           flows[0].paragraphs.begin())
                        : -1;
      EXPECT_EQ(got, c.anchors[i]) << c.name << ", comment " << i;
    }
  }
}

TEST(CommentaryAnchors, InsertsReplaceAndKeepPriorityOrder) {
  MultiFlowAnchorMap map;
  const TextAnchor at{test_id(1), "a", AnchorBias::Before};
  // Inserting the same id again replaces the definition, including its label, but does not clean
  // up the paragraph it pointed to before.
  insert_anchor_definition(map, {"x", "main", test_id(1), at, std::nullopt});
  insert_anchor_definition(map, {"x", "main", test_id(2), at, std::string("moved")});
  EXPECT_EQ(map.anchors.at("x").label, "moved");
  // The earlier main paragraph still lists the id; each lists it once.
  EXPECT_EQ(map.primary_node_to_anchors.at(test_id(1)), Words{"x"});
  EXPECT_EQ(map.primary_node_to_anchors.at(test_id(2)), Words{"x"});

  // Links under an anchor are sorted by priority, not by insertion. After three inserts comment 6
  // leads with 1; giving comment 5 priority 0 moves it to the front and drops its old link,
  // leaving 5, 6, 7.
  insert_commentary_link(map, {"rashi", test_id(5), "x", 3});
  insert_commentary_link(map, {"rashi", test_id(6), "x", 1});
  insert_commentary_link(map, {"rashi", test_id(7), "x", 3});
  insert_commentary_link(map, {"rashi", test_id(5), "x", 0});  // replaces its earlier link
  std::vector<Ulid> order;
  for (const CommentaryLink& l : map.anchor_to_commentaries.at("x"))
    order.push_back(l.commentary_node_id);
  EXPECT_EQ(order, (std::vector<Ulid>{test_id(5), test_id(6), test_id(7)}));
  // A comment points to one anchor at a time, and the latest link decides which. Finding its
  // definition takes two steps, comment to anchor id and id to definition, so an undefined id
  // gives null.
  insert_commentary_link(map, {"rashi", test_id(6), "y", 0});
  EXPECT_EQ(map.commentary_to_anchor.at(test_id(6)), "y");
  EXPECT_EQ(map.anchor_to_commentaries.at("x").size(), 3u);         // its link under x stays
  EXPECT_EQ(anchor_for_commentary_node(map, test_id(6)), nullptr);  // y has no definition
}

TEST(CommentaryAnchors, PrimaryFlowAndApparatusByName) {
  SectionNode s;
  // With two Main flows the earlier one wins, even though the later is called "main". Without a
  // Main flow, "gemara" is accepted despite its commentary type, whereas "rashi" alone gives null.
  s.flows = {flow("rashi", FlowType::CommentA, {}), flow("body", FlowType::Main, {}),
             flow("main", FlowType::Main, {})};
  EXPECT_EQ(primary_flow(s)->id, "body");
  s.flows = {flow("rashi", FlowType::CommentA, {}), flow("gemara", FlowType::CommentB, {})};
  EXPECT_EQ(primary_flow(s)->id, "gemara");
  s.flows = {flow("rashi", FlowType::CommentA, {})};
  EXPECT_EQ(primary_flow(s), nullptr);
  EXPECT_EQ(main_flow_id(), "main");

  DocumentRoot d = fixtures::minimal_document();
  FootnoteApparatusConfig legacy;
  legacy.id = "legacy";
  FootnoteApparatusConfig listed;
  listed.id = "notes-b";
  listed.flow_id = "footnote";
  // Both the single config and the list are searched. The listed one answers to its own id as well
  // as to its flow_id.
  d.footnote_apparatus = legacy;
  d.footnote_apparatuses = {listed};
  const struct {
    const char* name;
    const char* found;
  } cases[] = {{"notes", "legacy"},
               {"legacy", "legacy"},
               {"notes-b", "notes-b"},
               {"footnote", "notes-b"},
               {"other", nullptr}};
  for (const auto& c : cases) {
    const auto a = find_footnote_apparatus(d, c.name);
    // Both sides fall back to the same text, because comparing a string with a null pointer is
    // undefined.
    EXPECT_EQ(a ? a->id : std::string("<none>"), c.found ? c.found : "<none>") << c.name;
  }
}

TEST(CommentaryAnchors, WordIndexGivesTheScanningResult) {
  const DocumentRoot doc = generated::generated_document(11, 4, 60);
  std::size_t anchored = 0;
  for (const SectionNode& s : doc.sections) {
    // Relies on every generated section having at least one flow, with the main text first;
    // subspan(1) on an empty span would be undefined.
    const auto commentaries = std::span<const Flow>(s.flows).subspan(1);
    const MultiFlowAnchorMap fast = build_multi_flow_anchors(s.flows[0], commentaries);
    EXPECT_EQ(fast, reference::scanning_anchors(s.flows[0], commentaries));
    anchored += fast.anchors.size();
  }
  // Two empty maps would also compare equal, so this makes sure the comparison above had real
  // anchors to work on.
  EXPECT_GT(anchored, 100u);
}

}  // namespace
