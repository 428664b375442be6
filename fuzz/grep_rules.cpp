// GREP rules over a paragraph from any bytes. The first byte asks for
// copies of the pattern, each with a format of its own (up to 16, or two
// thousand for 0xFF, whose matches over a long text once took gigabytes);
// the second for copies of the text (up to 16, or 256 for 0xFF, at most
// 256 KiB in all): the large counts are kept rare so that most runs stay
// quick. Then the pattern up to its first newline and the text (any bytes).
// No crash, hang or blow-up however many rules and however long the text,
// well-formed spans, and the rules compiled once give what compiling them
// for the paragraph gives.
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
  if (size < 2) return 0;
  const std::size_t copies = data[0] == 0xFF ? 2000 : 1 + data[0] % 16;
  const std::size_t repeats = data[1] == 0xFF ? 256 : 1 + data[1] % 16;
  constexpr std::size_t kMaxTextBytes = 256 * 1024;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  GrepRule words;
  words.id = "words";
  words.name = "words";
  words.pattern = "\\w+";
  words.format.font_weight = 400;
  words.scope_flow_id = "main";
  std::vector<GrepRule> rules = {words};
  for (std::size_t i = 0; i < copies; ++i) {
    GrepRule hostile;
    hostile.id = "fuzz" + std::to_string(i);
    hostile.name = "fuzz";
    hostile.pattern = std::string(input.substr(0, split));
    hostile.format.font_weight = 700;
    hostile.format.font_size_pt = static_cast<float>(8 + i % 16);
    rules.push_back(std::move(hostile));
  }
  std::string text;
  const std::string_view piece = input.substr(split + 1);
  for (std::size_t i = 0; i < repeats && text.size() + piece.size() <= kMaxTextBytes; ++i)
    text += piece;
  const std::vector<TextSpan> own = {{1, 3, CharacterFormat{.italic = true}}};

  const auto plain = apply_grep_rules(text, own, rules, {}, std::string("main"));
  const GrepRuleSet set(rules, {});
  GrepMatchers matchers(set);
  const auto shared = apply_grep_rules(set, matchers, text, own, std::string("main"));
  require(plain == shared);
  if (!plain.empty() && plain != own) check_well_formed(plain, vmr::utf8::count_code_points(text));
  return 0;
}
