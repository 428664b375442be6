#include "vmr/core/grep_rules.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "vmr/base/utf8.hpp"
#include "vmr/core/span_list.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::core {
namespace {

// The budget of one rule over one paragraph, in ICU's ticks of about ten
// thousand steps of its match engine: counted in steps, a pattern that
// backtracks without end stops at the same point on every machine and every
// run, and counted over all the matches of the paragraph, many matches that
// are each slow cannot add up to a hang either.
constexpr std::int32_t kMatchTickBudget = 100;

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

// A matcher with its step budget, which ICU's callback spends tick by tick.
// Stays where it was made: ICU holds the budget's address.
class BoundedMatcher {
 public:
  static std::unique_ptr<BoundedMatcher> make(const icu::RegexPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(status));
    if (U_FAILURE(status)) return nullptr;
    std::unique_ptr<BoundedMatcher> bounded(new BoundedMatcher(std::move(m)));
    bounded->matcher_->setMatchCallback(&spend_tick, &bounded->ticks_left_, status);
    if (U_FAILURE(status)) return nullptr;
    return bounded;
  }
  BoundedMatcher(const BoundedMatcher&) = delete;
  BoundedMatcher& operator=(const BoundedMatcher&) = delete;

  // Starts a paragraph with a full budget.
  icu::RegexMatcher& start(UText* text) {
    ticks_left_ = kMatchTickBudget;
    matcher_->reset(text);
    return *matcher_;
  }

 private:
  explicit BoundedMatcher(std::unique_ptr<icu::RegexMatcher> m) : matcher_(std::move(m)) {}
  static UBool spend_tick(const void* context, std::int32_t) {
    auto* left = static_cast<std::int32_t*>(const_cast<void*>(context));
    return --*left > 0;
  }
  std::unique_ptr<icu::RegexMatcher> matcher_;
  std::int32_t ticks_left_ = kMatchTickBudget;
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

// One active rule of a paragraph: its format and a matcher for its pattern.
struct ActiveRule {
  const CharacterFormat* format;
  BoundedMatcher* matcher;
};

// Appends one span per non-empty match. A run out of time takes back what
// this rule added, as if its pattern had not compiled.
void add_matches(const ActiveRule& rule, UText* text, const std::vector<std::size_t>& table,
                 std::vector<TextSpan>& out) {
  const std::size_t before = out.size();
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher& matcher = rule.matcher->start(text);
  const std::size_t last = table.size() - 1;
  while (matcher.find(status) && U_SUCCESS(status)) {
    const auto b_start =
        static_cast<std::size_t>(std::max<std::int64_t>(0, matcher.start64(status)));
    const auto b_end = static_cast<std::size_t>(std::max<std::int64_t>(0, matcher.end64(status)));
    if (U_FAILURE(status)) break;
    const std::size_t s = table[std::min(b_start, last)];
    const std::size_t e = table[std::min(b_end, last)];
    if (s < e) out.push_back({s, e, *rule.format});
  }
  if (U_FAILURE(status)) out.resize(before);
}

std::vector<TextSpan> resolve_spans(std::span<const TextSpan> spans,
                                    std::span<const CharacterStyle> styles) {
  std::vector<TextSpan> out;
  out.reserve(spans.size());
  for (const TextSpan& s : spans)
    out.push_back({s.start, s.end, resolve_character_format(s.format, styles)});
  return out;
}

std::vector<TextSpan> layer(std::string_view text, std::vector<TextSpan> resolved,
                            std::span<const ActiveRule> rules) {
  if (rules.empty()) return resolved;
  UTextPtr utext = open_utf8(text);
  if (!utext) return resolved;
  const std::vector<std::size_t> table = char_offsets(text);
  std::vector<TextSpan> matched;
  for (const ActiveRule& rule : rules) add_matches(rule, utext.get(), table, matched);
  if (matched.empty()) return resolved;
  const std::size_t length = table.back();
  std::vector<TextSpan> all = normalize_spans(std::move(matched), length);
  all.insert(all.end(), std::make_move_iterator(resolved.begin()),
             std::make_move_iterator(resolved.end()));
  return normalize_spans(std::move(all), length);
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
  std::vector<CharacterFormat> formats;
  std::vector<std::unique_ptr<icu::RegexPattern>> patterns;
  std::vector<std::unique_ptr<BoundedMatcher>> matchers;
  formats.reserve(rules.size());  // ActiveRule points into it
  std::vector<ActiveRule> active;
  for (const GrepRule& rule : rules) {
    if (!rule_may_apply(rule) || !scope_fits(rule.scope_flow_id, flow_id)) continue;
    CharacterFormat format = grep_rule_format(rule, styles);
    if (is_empty_format(format)) continue;
    auto pattern = compile_pattern(rule.pattern);
    if (!pattern) continue;
    auto matcher = BoundedMatcher::make(*pattern);
    if (!matcher) continue;
    formats.push_back(std::move(format));
    active.push_back({&formats.back(), matcher.get()});
    patterns.push_back(std::move(pattern));
    matchers.push_back(std::move(matcher));
  }
  return layer(text, resolve_spans(spans, styles), active);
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
  std::vector<ActiveRule> active;
  for (std::size_t i = 0; i < set.rules_.size(); ++i) {
    const GrepRuleSet::Compiled& rule = set.rules_[i];
    if (!scope_fits(rule.scope_flow_id, flow_id)) continue;
    if (!state.matchers[i]) state.matchers[i] = BoundedMatcher::make(*rule.pattern);
    if (!state.matchers[i]) continue;
    active.push_back({&rule.format, state.matchers[i].get()});
  }
  return layer(text, resolve_spans(spans, set.styles_), active);
}

}  // namespace vmr::core
