#include "vmr/core/grep_rules.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "vmr/base/utf8.hpp"
#include "vmr/core/span_list.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::core {
namespace {

// The budget of one paragraph, shared by all its rules together, in steps
// of about one saved state of ICU's match engine (some tens of
// milliseconds in all). Counted in steps, a pattern that backtracks without
// end stops at the same point on every machine and every run; shared, many
// rules that are each cheap cannot add up to a hang or to a span list
// without end either.
constexpr std::int64_t kParagraphStepBudget = 1'000'000;
// ICU calls back once per ten thousand saved states.
constexpr std::int64_t kStepsPerTick = 10'000;
// Our own work, which ICU does not count: finding and painting a match, and
// a rule's scan of the text (one step per few bytes).
constexpr std::int64_t kStepsPerMatch = 5;
constexpr std::size_t kBytesPerScanStep = 16;

bool scope_fits(const std::optional<std::string>& scope,
                const std::optional<std::string>& flow_id) {
  if (!scope || scope->empty() || *scope == "all") return true;
  return flow_id && *scope == *flow_id;
}

std::uint64_t next_set_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

bool rule_may_apply(const GrepRule& rule) {
  return rule.enabled && !rule.pattern.empty();
}

struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

UTextPtr open_utf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* t = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    utext_close(t);
    return nullptr;
  }
  return UTextPtr(t);
}

std::unique_ptr<icu::RegexPattern> compile_pattern(std::string_view pattern) {
  UTextPtr text = open_utf8(pattern);
  if (!text) return nullptr;
  UParseError where;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(text.get(), 0, where, status));
  if (U_FAILURE(status)) return nullptr;
  return compiled;
}

// What is left of a paragraph's budget.
struct StepBudget {
  std::int64_t left = kParagraphStepBudget;
  bool spend(std::int64_t steps) {
    left -= steps;
    return left > 0;
  }
  bool spent() const { return left <= 0; }
};

// A matcher for one pattern; every run spends the budget it is given.
class BoundedMatcher {
 public:
  static std::unique_ptr<BoundedMatcher> make(const icu::RegexPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(status));
    if (U_FAILURE(status)) return nullptr;
    return std::unique_ptr<BoundedMatcher>(new BoundedMatcher(std::move(m)));
  }
  BoundedMatcher(const BoundedMatcher&) = delete;
  BoundedMatcher& operator=(const BoundedMatcher&) = delete;

  // Starts a run over a paragraph; ICU holds the budget's address until the next start.
  icu::RegexMatcher* start(UText* text, StepBudget& budget) {
    UErrorCode status = U_ZERO_ERROR;
    matcher_->setMatchCallback(&spend_tick, &budget, status);
    if (U_FAILURE(status)) return nullptr;
    matcher_->reset(text);
    return matcher_.get();
  }

 private:
  explicit BoundedMatcher(std::unique_ptr<icu::RegexMatcher> m) : matcher_(std::move(m)) {}
  static UBool spend_tick(const void* context, std::int32_t) {
    return static_cast<StepBudget*>(const_cast<void*>(context))->spend(kStepsPerTick);
  }
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

// Byte offset -> number of characters that start before it, for every byte
// and the end of the text, so each match converts in constant time.
std::vector<std::size_t> char_offsets(std::string_view text) {
  std::vector<std::size_t> table(text.size() + 1, 0);
  std::size_t chars = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t len = utf8::decode(text, pos).length;
    table[pos] = chars;
    ++chars;
    for (std::size_t b = pos + 1; b < pos + len; ++b) table[b] = chars;
    pos += len;
  }
  table[text.size()] = chars;
  return table;
}

// The rules' matches painted over the paragraph in rule order: each stretch
// holds the rule whose match covers it last, which is what normalising all
// match spans together would keep. A stretch names its rule instead of
// carrying a copy of its format, and a match that touches the stretch of
// its own rule before it extends that stretch, so the paint never holds
// more stretches than the paragraph has characters.
class RulePaint {
 public:
  bool empty() const { return stretches_.empty(); }

  void paint(std::size_t start, std::size_t end, std::size_t rule) {
    auto it = stretches_.lower_bound(start);
    if (it != stretches_.begin()) {
      const auto before = std::prev(it);
      if (before->second.end > start) {  // reaches into [start, end): cut it
        const Stretch whole = before->second;
        before->second.end = start;
        if (whole.end > end) it = stretches_.emplace_hint(it, end, whole);
      }
    }
    while (it != stretches_.end() && it->first < end) {
      if (it->second.end > end) {  // reaches past end: keep its tail
        const Stretch tail = it->second;
        it = stretches_.emplace_hint(stretches_.erase(it), end, tail);
        break;
      }
      it = stretches_.erase(it);
    }
    if (it != stretches_.begin()) {
      const auto before = std::prev(it);
      if (before->second.end == start && before->second.rule == rule) {
        before->second.end = end;
        return;
      }
    }
    stretches_.emplace_hint(it, start, Stretch{end, rule});
  }

  // One span per stretch, touching stretches of equal formats joined.
  std::vector<TextSpan> spans(std::span<const CharacterFormat* const> formats) const {
    std::vector<TextSpan> out;
    std::size_t last_rule = 0;
    for (const auto& [start, stretch] : stretches_) {
      if (!out.empty() && out.back().end == start &&
          (stretch.rule == last_rule ||
           character_format_equals(out.back().format, *formats[stretch.rule]))) {
        out.back().end = stretch.end;
      } else {
        out.push_back({start, stretch.end, *formats[stretch.rule]});
      }
      last_rule = stretch.rule;
    }
    return out;
  }

 private:
  struct Stretch {
    std::size_t end;
    std::size_t rule;
  };
  std::map<std::size_t, Stretch> stretches_;  // by start; never overlapping
};

// The matches of one rule's run, left to right, touching ones joined.
// Painted only once the run has ended within the budget: a run out of
// budget takes back what it found, as if its pattern had not compiled.
bool find_matches(BoundedMatcher& bounded, UText* text, const std::vector<std::size_t>& table,
                  StepBudget& budget, std::vector<std::pair<std::size_t, std::size_t>>& found) {
  found.clear();
  if (!budget.spend(static_cast<std::int64_t>((table.size() - 1) / kBytesPerScanStep))) return false;
  icu::RegexMatcher* matcher = bounded.start(text, budget);
  if (!matcher) return false;
  UErrorCode status = U_ZERO_ERROR;
  const std::size_t last = table.size() - 1;
  while (matcher->find(status) && U_SUCCESS(status)) {
    if (!budget.spend(kStepsPerMatch)) return false;
    const auto b_start =
        static_cast<std::size_t>(std::max<std::int64_t>(0, matcher->start64(status)));
    const auto b_end = static_cast<std::size_t>(std::max<std::int64_t>(0, matcher->end64(status)));
    if (U_FAILURE(status)) break;
    const std::size_t s = table[std::min(b_start, last)];
    const std::size_t e = table[std::min(b_end, last)];
    if (s >= e) continue;
    if (!found.empty() && found.back().second == s)
      found.back().second = e;
    else
      found.emplace_back(s, e);
  }
  return U_SUCCESS(status);
}

std::vector<TextSpan> resolve_spans(std::span<const TextSpan> spans,
                                    std::span<const CharacterStyle> styles) {
  std::vector<TextSpan> out;
  out.reserve(spans.size());
  for (const TextSpan& s : spans)
    out.push_back({s.start, s.end, resolve_character_format(s.format, styles)});
  return out;
}

// A rule of a paragraph as the layering needs it: its format, and its
// matcher, made (and, on the plain road, compiled) only when the budget
// reaches the rule. Null when the rule cannot match.
struct RuleSource {
  std::span<const CharacterFormat* const> formats;
  std::function<BoundedMatcher*(std::size_t)> matcher;
};

std::vector<TextSpan> layer(std::string_view text, std::vector<TextSpan> resolved,
                            const RuleSource& rules, StepBudget& budget) {
  if (rules.formats.empty()) return resolved;
  UTextPtr utext = open_utf8(text);
  if (!utext) return resolved;
  const std::vector<std::size_t> table = char_offsets(text);
  RulePaint paint;
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t i = 0; i < rules.formats.size() && !budget.spent(); ++i) {
    BoundedMatcher* matcher = rules.matcher(i);
    if (!matcher || !find_matches(*matcher, utext.get(), table, budget, found)) continue;
    for (const auto& [s, e] : found) paint.paint(s, e, i);
  }
  if (paint.empty()) return resolved;
  std::vector<TextSpan> all = paint.spans(rules.formats);
  all.insert(all.end(), std::make_move_iterator(resolved.begin()),
             std::make_move_iterator(resolved.end()));
  return normalize_spans(std::move(all), table.back());
}

}  // namespace

CharacterFormat grep_rule_format(const GrepRule& rule, std::span<const CharacterStyle> styles) {
  const std::optional<std::string>& name =
      rule.target_style_id ? rule.target_style_id : rule.format.character_style_id;
  CharacterFormat base;
  if (name) {
    const auto it = std::find_if(styles.begin(), styles.end(),
                                 [&](const CharacterStyle& s) { return s.id == *name; });
    if (it != styles.end()) base = character_style_to_format(*it);
  }
  return merge_character_formats(base, rule.format);
}

std::vector<TextSpan> apply_grep_rules(std::string_view text, std::span<const TextSpan> spans,
                                       std::span<const GrepRule> rules,
                                       std::span<const CharacterStyle> styles,
                                       const std::optional<std::string>& flow_id) {
  if (text.empty()) return {};
  std::vector<const GrepRule*> active;
  std::vector<CharacterFormat> formats;
  for (const GrepRule& rule : rules) {
    if (!rule_may_apply(rule) || !scope_fits(rule.scope_flow_id, flow_id)) continue;
    CharacterFormat format = grep_rule_format(rule, styles);
    if (is_empty_format(format)) continue;
    active.push_back(&rule);
    formats.push_back(std::move(format));
  }
  std::vector<const CharacterFormat*> format_of;
  for (const CharacterFormat& f : formats) format_of.push_back(&f);
  // Compiled only when the budget reaches the rule.
  std::vector<std::unique_ptr<icu::RegexPattern>> patterns(active.size());
  std::vector<std::unique_ptr<BoundedMatcher>> matchers(active.size());
  const auto matcher = [&](std::size_t i) -> BoundedMatcher* {
    patterns[i] = compile_pattern(active[i]->pattern);
    if (patterns[i]) matchers[i] = BoundedMatcher::make(*patterns[i]);
    return matchers[i].get();
  };
  StepBudget budget;
  return layer(text, resolve_spans(spans, styles), {format_of, matcher}, budget);
}

struct GrepRuleSet::Compiled {
  std::optional<std::string> scope_flow_id;
  CharacterFormat format;
  std::unique_ptr<icu::RegexPattern> pattern;
};

GrepRuleSet::GrepRuleSet(std::span<const GrepRule> rules, std::span<const CharacterStyle> styles)
    : styles_(styles.begin(), styles.end()), serial_(next_set_serial()) {
  for (const GrepRule& rule : rules) {
    if (!rule_may_apply(rule)) continue;
    CharacterFormat format = grep_rule_format(rule, styles);
    if (is_empty_format(format)) continue;
    auto pattern = compile_pattern(rule.pattern);
    if (!pattern) continue;
    rules_.push_back({rule.scope_flow_id, std::move(format), std::move(pattern)});
  }
}
GrepRuleSet::~GrepRuleSet() = default;
GrepRuleSet::GrepRuleSet(GrepRuleSet&&) noexcept = default;
GrepRuleSet& GrepRuleSet::operator=(GrepRuleSet&&) noexcept = default;

struct GrepMatchers::State {
  std::uint64_t set_serial;
  std::vector<std::unique_ptr<BoundedMatcher>> matchers;  // made on first use
  bool budget_spent = false;
};

GrepMatchers::GrepMatchers(const GrepRuleSet& set) : state_(std::make_unique<State>()) {
  state_->set_serial = set.serial_;
  state_->matchers.resize(set.rules_.size());
}
GrepMatchers::~GrepMatchers() = default;
GrepMatchers::GrepMatchers(GrepMatchers&&) noexcept = default;
GrepMatchers& GrepMatchers::operator=(GrepMatchers&&) noexcept = default;

std::vector<TextSpan> apply_grep_rules(const GrepRuleSet& set, GrepMatchers& matchers,
                                       std::string_view text, std::span<const TextSpan> spans,
                                       const std::optional<std::string>& flow_id) {
  if (text.empty()) return {};
  GrepMatchers::State& state = *matchers.state_;
  if (state.set_serial != set.serial_)
    state = GrepMatchers::State{set.serial_,
                                std::vector<std::unique_ptr<BoundedMatcher>>(set.rules_.size())};
  std::vector<std::size_t> active;
  std::vector<const CharacterFormat*> format_of;
  for (std::size_t i = 0; i < set.rules_.size(); ++i) {
    if (!scope_fits(set.rules_[i].scope_flow_id, flow_id)) continue;
    active.push_back(i);
    format_of.push_back(&set.rules_[i].format);
  }
  const auto matcher = [&](std::size_t i) -> BoundedMatcher* {
    std::unique_ptr<BoundedMatcher>& made = state.matchers[active[i]];
    if (!made) made = BoundedMatcher::make(*set.rules_[active[i]].pattern);
    return made.get();
  };
  StepBudget budget;
  auto out = layer(text, resolve_spans(spans, set.styles_), {format_of, matcher}, budget);
  state.budget_spent = budget.spent();
  return out;
}

bool GrepMatchers::budget_spent() const {
  return state_->budget_spent;
}

}  // namespace vmr::core
