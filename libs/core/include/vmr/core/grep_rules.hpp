#pragma once
// GREP rules applied to a paragraph: the span list that layout uses, made of
// the paragraph's own spans (character styles resolved) over one span per
// match of each active rule. The stored spans are never changed.
//
// Patterns are ICU regular expressions over UTF-8 (Unicode-aware, so \w takes
// the marks of pointed Hebrew). All the rules of a paragraph share one step
// budget: a rule whose pattern does not compile, or whose matching runs out
// of the budget, adds nothing to that paragraph, and the rules after it are
// not tried there.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/grep_rule.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"

namespace vmr::core {

// The rule's format over the character style it names (target_style_id,
// else its format's character_style_id): the rule's own fields win.
CharacterFormat grep_rule_format(const GrepRule& rule, std::span<const CharacterStyle> styles);

// Compiles every pattern anew; the plain form for a single paragraph.
std::vector<TextSpan> apply_grep_rules(std::string_view text, std::span<const TextSpan> spans,
                                       std::span<const GrepRule> rules,
                                       std::span<const CharacterStyle> styles,
                                       const std::optional<std::string>& flow_id);

class GrepMatchers;

// The document's rules compiled once (for a typeset run). Immutable after
// construction and safe to share between threads; each thread matches with
// GrepMatchers of its own.
class GrepRuleSet {
 public:
  GrepRuleSet(std::span<const GrepRule> rules, std::span<const CharacterStyle> styles);
  ~GrepRuleSet();
  GrepRuleSet(GrepRuleSet&&) noexcept;
  GrepRuleSet& operator=(GrepRuleSet&&) noexcept;

  struct Compiled;

 private:
  friend class GrepMatchers;
  friend std::vector<TextSpan> apply_grep_rules(const GrepRuleSet&, GrepMatchers&, std::string_view,
                                                std::span<const TextSpan>,
                                                const std::optional<std::string>&);
  std::vector<Compiled> rules_;
  std::vector<CharacterStyle> styles_;
  // Tells matchers which set they were made for: a set made later at the
  // same address has another serial.
  std::uint64_t serial_;
};

// One thread's matchers for a rule set; not shared between threads.
class GrepMatchers {
 public:
  explicit GrepMatchers(const GrepRuleSet& set);
  ~GrepMatchers();
  GrepMatchers(GrepMatchers&&) noexcept;
  GrepMatchers& operator=(GrepMatchers&&) noexcept;

  // Whether the last paragraph given with these matchers spent the budget.
  bool budget_spent() const;

  struct State;

 private:
  friend std::vector<TextSpan> apply_grep_rules(const GrepRuleSet&, GrepMatchers&, std::string_view,
                                                std::span<const TextSpan>,
                                                const std::optional<std::string>&);
  std::unique_ptr<State> state_;
};

// The same result as the plain form for the rules and styles of `set`.
std::vector<TextSpan> apply_grep_rules(const GrepRuleSet& set, GrepMatchers& matchers,
                                       std::string_view text, std::span<const TextSpan> spans,
                                       const std::optional<std::string>& flow_id);

}  // namespace vmr::core
