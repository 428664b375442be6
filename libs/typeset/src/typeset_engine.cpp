#include "vmr/typeset/typeset_engine.hpp"

#include "shaping/shaped_word_cache.hpp"

#include <malloc.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "vmr/base/hash_mix.hpp"

namespace vmr::typeset {
namespace {

std::uint64_t random_key() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

}  // namespace

std::int32_t width_key(float width_pt) {
  const float scaled = width_pt * 1000.0f;
  if (std::isnan(scaled)) return 0;
  const float rounded = std::round(scaled);  // halves away from zero
  std::int64_t wide;
  if (rounded >= 9.2233720368547758e18f) {
    wide = std::numeric_limits<std::int64_t>::max();
  } else if (rounded <= -9.2233720368547758e18f) {
    wide = std::numeric_limits<std::int64_t>::min();
  } else {
    wide = static_cast<std::int64_t>(rounded);
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

UlidKeyedHash::UlidKeyedHash() : k0_(random_key()), k1_(random_key()) {}

std::size_t UlidKeyedHash::operator()(const core::Ulid& id) const noexcept {
  return static_cast<std::size_t>(mix_bits(mix_bits(id.hi ^ k0_) ^ id.lo ^ k1_));
}

TypesetEngine::TypesetEngine(PageSetup setup, FontStore fonts)
    : page_setup(std::move(setup)), font_store(std::move(fonts)) {}

void release_layout_memory() {
  release_shaped_word_memos();
#ifdef __GLIBC__
  malloc_trim(0);  // the pool threads' arenas keep freed pages otherwise
#endif
}

std::unique_ptr<TypesetEngine> new_typeset_engine(PageSetup setup) {
  return std::make_unique<TypesetEngine>(std::move(setup), build_font_store());
}

void set_page_setup(TypesetEngine& engine, PageSetup setup) {
  if (setup == engine.page_setup) return;
  engine.page_setup = std::move(setup);
  clear_layout_cache(engine);
}

void clear_layout_cache(TypesetEngine& engine) {
  const PoisonableSharedMutex::WriteGuard guard(engine.cache_lock);
  const std::size_t removed = engine.paragraph_cache.entries.size();
  engine.paragraph_cache.entries.clear();  // keeps the buckets
  engine.cache_counters->discarded.fetch_add(removed, std::memory_order_relaxed);
}

void cache_paragraph_layout(ParagraphLayoutCache& cache, const ParagraphCacheKey& key,
                            std::vector<LineLayout> lines) {
  float total_height = 0;
  for (const LineLayout& line : lines) total_height += line.height;
  CachedParagraphLayout& entry = cache.entries[key.paragraph_id];
  entry.key = key;
  entry.line_count = lines.size();
  entry.total_height = total_height;
  entry.lines = std::move(lines);
}

}  // namespace vmr::typeset
