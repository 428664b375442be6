// A GREP pattern (the input up to its first newline) over a text (the rest,
// any bytes): no crash or hang, well-formed spans, and the rules compiled
// once give what compiling them for the paragraph gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/base/utf8.hpp"
#include "vmr/core/grep_rules.hpp"
#include "well_formed_spans.hpp"

using namespace vmr::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  GrepRule hostile;
  hostile.id = "fuzz";
  hostile.name = "fuzz";
  hostile.pattern = std::string(input.substr(0, split));
  hostile.format.font_weight = 700;
  GrepRule words = hostile;
  words.pattern = "\\w+";
  words.format.font_weight = 400;
  words.scope_flow_id = "main";
  const std::vector<GrepRule> rules = {words, hostile};
  const std::string_view text = input.substr(split + 1);
  const std::vector<TextSpan> own = {{1, 3, CharacterFormat{.italic = true}}};

  const auto plain = apply_grep_rules(text, own, rules, {}, std::string("main"));
  const GrepRuleSet set(rules, {});
  GrepMatchers matchers(set);
  const auto shared = apply_grep_rules(set, matchers, text, own, std::string("main"));
  require(plain == shared);
  if (!plain.empty() && plain != own) check_well_formed(plain, vmr::utf8::count_code_points(text));
  return 0;
}
