// GREP rules over the generated book: every pattern compiled for each
// paragraph, against the rules compiled once and matched by one thread's
// matchers. Both give the same spans (the core tests compare them).
#include <benchmark/benchmark.h>

#include "document_generator.hpp"
#include "vmr/core/grep_rules.hpp"

namespace {

using namespace vmr::core;

struct Paragraph {
  // Points into the static document of book(), which is never changed, so it stays valid for the
  // whole run.
  const ParagraphNode* node;
  std::optional<std::string> flow;
};

const DocumentRoot& book() {
  static const DocumentRoot doc = vmr::bench::generate_book();
  return doc;
}

const std::vector<Paragraph>& paragraphs() {
  // Flattens all sections and flows once, so both benchmarks walk the same paragraphs in the same
  // order.
  static const std::vector<Paragraph> all = [] {
    std::vector<Paragraph> out;
    for (const SectionNode& s : book().sections)
      for (const Flow& f : s.flows)
        for (const ParagraphNode& p : f.paragraphs) out.push_back({&p, f.id});
    return out;
  }();
  return all;
}

std::vector<GrepRule> rules() {
  auto rule = [](std::string pattern, std::optional<std::string> scope) {
    GrepRule r;
    // The pattern serves as id and name too; both copies must be taken before it is moved below.
    r.id = pattern;
    r.name = pattern;
    r.pattern = std::move(pattern);
    r.format.font_weight = 700;
    r.scope_flow_id = std::move(scope);
    return r;
  };
  // The scopes "main" and "rashi" are flow ids of the generated book. Its text never contains
  // U+05BE, so the first rule costs a search without a match, while the last pattern fits the full
  // stop that ends each paragraph.
  return {rule("\\w+\u05BE\\w+", std::nullopt),
          rule("\u05D9\\p{Mn}*\u05D4\\p{Mn}*", std::string("main")),
          rule("\\b\u05D5\\w*", std::string("rashi")), rule("\\.$", std::string("all"))};
}

void BM_GrepCompiledPerParagraph(benchmark::State& state) {
  const auto r = rules();
  for (auto _ : state) {
    std::size_t spans = 0;
    for (const Paragraph& p : paragraphs())
      spans +=
          apply_grep_rules(p.node->text, p.node->spans, r, book().character_styles, p.flow).size();
    benchmark::DoNotOptimize(spans);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paragraphs().size()));
}

void BM_GrepCompiledOnce(benchmark::State& state) {
  const auto r = rules();
  for (auto _ : state) {
    // Built inside the loop, so each iteration pays for compiling once, spread over all
    // paragraphs. The matchers are made from the set, which must therefore come first.
    const GrepRuleSet set(r, book().character_styles);
    GrepMatchers matchers(set);
    std::size_t spans = 0;
    for (const Paragraph& p : paragraphs())
      spans += apply_grep_rules(set, matchers, p.node->text, p.node->spans, p.flow).size();
    benchmark::DoNotOptimize(spans);
  }
  // Items are paragraphs, as in the other benchmark, so the two rates compare directly.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paragraphs().size()));
}

BENCHMARK(BM_GrepCompiledPerParagraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCompiledOnce)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
