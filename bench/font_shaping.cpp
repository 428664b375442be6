// What every paragraph pays for fonts: building the store, building a chain,
// and shaping words of pointed, cantillated and Latin text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/shaping/run_features.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace {

using namespace vmr::typeset;

// Genesis 1:1, pointed and cantillated, word by word.
const std::vector<std::string> kVerse = {
    "\xD7\x91\xD6\xBC\xD6\xB0\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD7\x81\xD6\xB4\xD6\x96\xD7\x99\xD7"
    "\xAA",
    "\xD7\x91\xD6\xBC\xD6\xB8\xD7\xA8\xD6\xA3\xD7\x90",
    "\xD7\x90\xD6\xB1\xD7\x9C\xD6\xB9\xD7\x94\xD6\xB4\xD6\x91\xD7\x99\xD7\x9D",
    "\xD7\x90\xD6\xB5\xD6\xA5\xD7\xAA",
    "\xD7\x94\xD6\xB7\xD7\xA9\xD7\x81\xD6\xBC\xD6\xB8\xD7\x9E\xD6\xB7\xD6\x96\xD7\x99\xD7\x99\xD6"
    "\xB4\xD7\x9D",
    "\xD7\x95\xD6\xB0\xD7\x90\xD6\xB5\xD6\xA5\xD7\xAA",
    "\xD7\x94\xD6\xB8\xD7\x90\xD6\xB8\xD7\xA8\xD6\xB6\xD7\xA5\xD7\x83",
};

void BM_BuildFontStore(benchmark::State& state) {
  // The store is a temporary, so each iteration pays for destroying it as well as for building it.
  for (auto _ : state) benchmark::DoNotOptimize(build_font_store());
}
BENCHMARK(BM_BuildFontStore);

void BM_FontChain(benchmark::State& state) {
  // Built once before the loop, which leaves only the chain lookup in the timing.
  const FontStore store = build_font_store();
  for (auto _ : state) benchmark::DoNotOptimize(font_chain_for_family(store, "Vilna"));
}
BENCHMARK(BM_FontChain);

// Shared by the shaping benchmarks below. Store and chain are set up outside the loop, so the time
// covers only the features and the shaping of each word.
void shape_words(benchmark::State& state, const char* family,
                 const std::vector<std::string>& words) {
  const FontStore store = build_font_store();
  const FontChain chain = font_chain_for_family(store, family);
  const TypographySettings settings;
  std::size_t glyphs = 0;
  for (auto _ : state) {
    for (const std::string& word : words) {
      // Takes the word as input, so it is worked out again for each one and counts towards the
      // cost per word.
      const auto features = typography_features(settings, word);
      glyphs += shape_or_estimate_run(chain, word, 11.0f, true, features).glyphs.size();
    }
  }
  // One iteration is a pass over the whole list, so items are words: 10 iterations over the seven
  // words of kVerse report 70.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
  // Using the sum after the loop keeps the compiler from dropping the shaping as unused work.
  benchmark::DoNotOptimize(glyphs);
}

// The body face lacks cantillation: every word is counted, then set in the fallback.
void BM_ShapeCantillatedInBodyFace(benchmark::State& state) {
  shape_words(state, "Frank Ruhl Libre", kVerse);
}
BENCHMARK(BM_ShapeCantillatedInBodyFace);

// Same words as the benchmark above, so a difference between the two comes from the font family
// alone.
void BM_ShapeCantillatedInSerifFace(benchmark::State& state) {
  shape_words(state, "Noto Serif Hebrew", kVerse);
}
BENCHMARK(BM_ShapeCantillatedInSerifFace);

void BM_ShapeLatinInBodyFace(benchmark::State& state) {
  // Seven words, as in kVerse, so one iteration shapes equally many; the temporary list lives
  // until the call returns.
  shape_words(state, "Frank Ruhl Libre",
              {"In", "the", "beginning", "God", "created", "heaven", "earth."});
}
BENCHMARK(BM_ShapeLatinInBodyFace);

}  // namespace

BENCHMARK_MAIN();
