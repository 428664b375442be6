#include "vmr/core/grep_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "generated_document.hpp"
#include "vmr/core/span_list.hpp"

namespace {

using namespace vmr::core;
using Spans = std::vector<TextSpan>;

// Shin with shin dot and qamats, lamed, vav with holam, final mem: seven
// characters in fourteen bytes.
const std::string kPointedWord = "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD";

CharacterFormat colour(float r) {
  CharacterFormat f;
  f.color = Rgb{r, 0.0f, 0.0f};
  return f;
}
CharacterFormat italic() {
  CharacterFormat f;
  f.italic = true;
  return f;
}

GrepRule rule(std::string pattern, CharacterFormat format,
              std::optional<std::string> scope = std::nullopt) {
  GrepRule r;
  r.id = "r-" + pattern;
  r.name = pattern;
  r.pattern = std::move(pattern);
  r.format = std::move(format);
  r.scope_flow_id = std::move(scope);
  return r;
}

Spans apply(std::string_view text, const Spans& spans, const std::vector<GrepRule>& rules,
            std::optional<std::string> flow = std::nullopt,
            const std::vector<CharacterStyle>& styles = {}) {
  return apply_grep_rules(text, spans, rules, styles, flow);
}

TEST(GrepRules, OffsetsCountCharactersNotBytes) {
  ASSERT_EQ(kPointedWord.size(), 14u);
  const std::string text = kPointedWord + " world";
  EXPECT_EQ(apply(text, {}, {rule("world", colour(1))}), (Spans{{8, 13, colour(1)}}));
  // \w takes the points, so the pointed word matches whole.
  EXPECT_EQ(apply(text, {}, {rule("\\w+", colour(1))}),
            (Spans{{0, 7, colour(1)}, {8, 13, colour(1)}}));
}

TEST(GrepRules, ScopeDecidesWhichRulesApply) {
  const struct {
    std::optional<std::string> scope;
    std::optional<std::string> flow;
    bool applies;
  } cases[] = {
      {std::nullopt, std::nullopt, true},
      {std::string(""), std::nullopt, true},
      {std::string("all"), std::nullopt, true},
      {std::string("all"), std::string("rashi"), true},
      {std::string("main"), std::string("main"), true},
      {std::string("main"), std::string("rashi"), false},
      {std::string("main"), std::nullopt, false},
      {std::string("All"), std::string("rashi"), false},
      {std::string("All"), std::string("All"), true},
  };
  for (const auto& c : cases) {
    const Spans got = apply("abc", {}, {rule("b", colour(1), c.scope)}, c.flow);
    EXPECT_EQ(!got.empty(), c.applies)
        << c.scope.value_or("<none>") << " in " << c.flow.value_or("<none>");
  }
}

TEST(GrepRules, RulesThatCannotApplyAreSkipped) {
  GrepRule disabled = rule("a", colour(0.1f));
  disabled.enabled = false;
  const std::vector<GrepRule> skipped = {
      disabled,
      rule("", colour(0.2f)),        // empty pattern
      rule("a", CharacterFormat{}),  // empty format
      rule("x*", colour(0.3f)),      // only empty matches
      rule("(a", colour(0.4f)),      // does not compile
  };
  const Spans own = {{2, 3, italic()}, {0, 1, italic()}};
  // No span added: the paragraph's spans come back in their own order.
  EXPECT_EQ(apply("abc", own, skipped), own);
  std::vector<GrepRule> with_good = skipped;
  with_good.push_back(rule("b", colour(1)));
  EXPECT_EQ(apply("abc", {}, with_good), (Spans{{1, 2, colour(1)}}));
}

TEST(GrepRules, AMatchThatRunsOutOfTimeIsTreatedAsNotCompiling) {
  // Nested quantifiers backtrack exponentially on a run of a's that does not
  // end the text; run to the end, the second branch would match the '!'.
  const std::string text = std::string(40, 'a') + "!";
  const Spans got = apply(text, {}, {rule("^a", colour(1)), rule("(a+)+$|!", colour(0.5f))});
  EXPECT_EQ(got, (Spans{{0, 1, colour(1)}}));
  // Matches that are each slow share one budget over the paragraph: a few
  // come through, a long run of them stops the rule.
  const auto segments = [](std::size_t n) {
    std::string t;
    for (std::size_t i = 0; i < n; ++i) t += std::string(12, 'a') + "b";
    return t;
  };
  const GrepRule slow = rule("(a|a)*c|b", colour(0.5f));
  EXPECT_EQ(apply(segments(3), {}, {slow}).size(), 3u);
  EXPECT_TRUE(apply(segments(400), {}, {slow}).empty());
  // Without the hostile branch's backtracking the same alternation matches.
  EXPECT_EQ(apply(text, {}, {rule("(ab)+$|!", colour(0.5f))}), (Spans{{40, 41, colour(0.5f)}}));
}

TEST(GrepRules, AllRulesOfAParagraphShareOneBudget) {
  // Each rule alone is cheap; thousands of them over one long paragraph
  // spend the paragraph's budget, and the rules after that add nothing.
  const std::string text(3000, 'a');
  std::vector<GrepRule> rules;
  for (int i = 0; i < 3000; ++i) rules.push_back(rule("a{1,3}", colour(static_cast<float>(i) / 3000)));
  rules.push_back(rule("a{1,3}", italic()));
  const GrepRuleSet set(rules, {});
  GrepMatchers matchers(set);
  const Spans got = apply_grep_rules(set, matchers, text, {}, std::nullopt);
  EXPECT_TRUE(matchers.budget_spent());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].start, 0u);
  EXPECT_EQ(got[0].end, text.size());
  // A rule from early in the list holds the text: the last one never ran.
  ASSERT_TRUE(got[0].format.color.has_value());
  EXPECT_LT(std::get<Rgb>(*got[0].format.color).r, 0.5f);
  EXPECT_EQ(apply(text, {}, rules), got);
  // The next paragraph has a budget of its own.
  EXPECT_EQ(apply_grep_rules(set, matchers, "aaaa", {}, std::nullopt),
            (Spans{{0, 4, italic()}}));
  EXPECT_FALSE(matchers.budget_spent());
}

TEST(GrepRules, RulesLayeredTogetherGiveWhatEachGivesAlone) {
  // The matches of all rules laid over one another, later rules winning,
  // are the spans that each rule gives alone, normalised in rule order.
  const std::vector<std::string> texts = {
      "abcabcaab bca", kPointedWord + " abc " + kPointedWord, "aaaa bbbb abab",
      "x", std::string(50, 'b') + "c"};
  const std::vector<GrepRule> rules = {
      rule("a+", colour(0.1f)), rule("b.", italic()), rule("\\w+", colour(0.3f)),
      rule("ab|ca", colour(0.1f)), rule("[^ ]{2}", colour(0.5f)), rule("b", italic()),
      rule("\u05DC\\p{Mn}*", colour(0.6f))};
  CharacterFormat underline;
  underline.underline = true;
  const Spans own = {{1, 2, underline}, {6, 8, italic()}};
  for (const std::string& text : texts) {
    for (std::size_t from = 0; from < rules.size(); ++from) {
      for (std::size_t n = 1; from + n <= rules.size(); ++n) {
        const std::vector<GrepRule> some(rules.begin() + static_cast<std::ptrdiff_t>(from),
                                         rules.begin() + static_cast<std::ptrdiff_t>(from + n));
        Spans alone;
        for (const GrepRule& r : some) {
          const Spans one = apply(text, {}, {r});
          alone.insert(alone.end(), one.begin(), one.end());
        }
        const std::size_t length = char_count(text);
        Spans expected = own;
        if (!alone.empty()) {
          alone.insert(alone.end(), own.begin(), own.end());
          expected = normalize_spans(alone, length);
        }
        EXPECT_EQ(apply(text, own, some), expected) << text << " rules " << from << "+" << n;
      }
    }
  }
}

TEST(GrepRules, LaterSpansWinAndTouchingMatchesJoin) {
  EXPECT_EQ(apply("aab", {}, {rule("a", colour(1))}), (Spans{{0, 2, colour(1)}}));
  // The later rule holds the characters both match; formats never combine.
  EXPECT_EQ(apply("abcd", {}, {rule("abc", colour(1)), rule("bcd", italic())}),
            (Spans{{0, 1, colour(1)}, {1, 4, italic()}}));
  // A paragraph span wins over every rule across its range.
  EXPECT_EQ(apply("one two", {{0, 3, italic()}}, {rule("one two", colour(1))}),
            (Spans{{0, 3, italic()}, {3, 7, colour(1)}}));
}

TEST(GrepRules, FormatsResolveThroughCharacterStyles) {
  CharacterStyle strong;
  strong.id = "strong";
  strong.name = "Strong";
  strong.bold = true;
  const std::vector<CharacterStyle> styles = {strong};

  GrepRule targeted = rule("b", colour(1));
  targeted.target_style_id = "strong";
  CharacterFormat expected = colour(1);
  expected.font_weight = 700;
  expected.character_style_id = "strong";
  EXPECT_EQ(grep_rule_format(targeted, styles), expected);
  EXPECT_EQ(apply("abc", {}, {targeted}, std::nullopt, styles), (Spans{{1, 2, expected}}));

  // A missing style leaves the rule's format, naming it unresolved.
  GrepRule missing = rule("b", colour(1));
  missing.format.character_style_id = "nowhere";
  EXPECT_EQ(grep_rule_format(missing, styles), missing.format);

  // The paragraph's own spans come back resolved, in their order, when no rule applies.
  CharacterFormat named;
  named.character_style_id = "strong";
  CharacterFormat resolved = named;
  resolved.font_weight = 700;
  EXPECT_EQ(apply("abc", {{1, 2, named}, {0, 1, italic()}}, {}, std::nullopt, styles),
            (Spans{{1, 2, resolved}, {0, 1, italic()}}));
}

TEST(GrepRules, EmptyTextGivesNoSpans) {
  EXPECT_TRUE(apply("", {{0, 3, italic()}}, {rule("a", colour(1))}).empty());
}

TEST(GrepRules, MatchersFollowTheSetTheyAreGiven) {
  // One thread's matchers kept over two typeset runs, the second set made
  // where the first one was.
  std::optional<GrepRuleSet> set;
  set.emplace(std::vector<GrepRule>{rule("b", colour(1))}, std::vector<CharacterStyle>{});
  GrepMatchers matchers(*set);
  EXPECT_EQ(apply_grep_rules(*set, matchers, "abc", {}, std::nullopt), (Spans{{1, 2, colour(1)}}));
  set.emplace(std::vector<GrepRule>{rule("c", italic()), rule("a", colour(1))},
              std::vector<CharacterStyle>{});
  EXPECT_EQ(apply_grep_rules(*set, matchers, "abc", {}, std::nullopt),
            (Spans{{0, 1, colour(1)}, {2, 3, italic()}}));
}

TEST(GrepRules, CompiledOnceGivesWhatCompilingPerParagraphGives) {
  const DocumentRoot doc = vmr::core::generated::generated_document(7, 3, 40);
  std::vector<GrepRule> rules = {
      rule("\\w+\u05BE\\w+", colour(0.2f)),                   // words joined by a maqaf
      rule("\u05D0\\p{Mn}*", italic(), std::string("main")),  // an alef with its marks
      rule("[\u05D1-\u05D3]\\p{Mn}+", colour(0.4f), std::string("rashi")),
      rule("(", colour(0.5f)),  // never compiles
      rule("\\.", colour(0.6f), std::string("all")),
  };
  rules[1].target_style_id = "dibbur";
  const GrepRuleSet set(rules, doc.character_styles);
  struct Work {
    const ParagraphNode* paragraph;
    std::string flow;
  };
  std::vector<Work> work;
  for (const SectionNode& s : doc.sections)
    for (const Flow& f : s.flows)
      for (const ParagraphNode& p : f.paragraphs) work.push_back({&p, f.id});
  std::vector<Spans> expected;
  for (const Work& w : work)
    expected.push_back(apply_grep_rules(w.paragraph->text, w.paragraph->spans, rules,
                                        doc.character_styles, w.flow));

  // Four threads, each with matchers of its own, share the compiled set.
  std::vector<Spans> got(work.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      GrepMatchers matchers(set);
      for (std::size_t i = t; i < work.size(); i += 4)
        got[i] = apply_grep_rules(set, matchers, work[i].paragraph->text, work[i].paragraph->spans,
                                  work[i].flow);
    });
  }
  for (auto& th : threads) th.join();
  std::size_t with_rule_spans = 0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    EXPECT_EQ(got[i], expected[i]) << "paragraph " << i;
    if (got[i].size() > work[i].paragraph->spans.size()) ++with_rule_spans;
  }
  EXPECT_GT(with_rule_spans, work.size() / 2);  // the rules did match
}

}  // namespace
