/*
 * Keeps a page setup, fonts and a cache of laid-out paragraphs, one entry per paragraph id.
 * Lookups find an entry by id and then compare its whole key, and a store overwrites what the id
 * held. New fonts or a different setup empty the cache and advance the generation, by which
 * typeset_document_again tells whether old pages can be built on.
 */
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

// Width in thousandths of a point, keeping the low 32 bits: 12.3456 gives 12346, while 3000000
// scales to 3000000000 and wraps to -1294967296. NaN gives 0.
std::int32_t width_key(float width_pt) {
  const float scaled = width_pt * 1000.0f;
  if (std::isnan(scaled)) return 0;
  const float rounded = std::round(scaled);  // halves away from zero
  std::int64_t wide;
  // The bound is 2^63; converting a float at or past it to int64 is undefined, so such values are
  // clamped first.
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
    : page_setup_(std::move(setup)), font_store_(std::move(fonts)) {}

// Fonts are not compared with the old ones, so each call discards the cached layouts.
void TypesetEngine::set_font_store(FontStore fonts) {
  font_store_ = std::move(fonts);
  clear_layout_cache(*this);
}

CacheCounts TypesetEngine::cache_counts() const {
  return {counters_.hits.load(), counters_.misses.load(), counters_.discarded.load()};
}

std::size_t TypesetEngine::cached_paragraphs() const {
  const PoisonableSharedMutex::ReadGuard read(cache_lock_);
  return cache_.entries.size();
}

// The read lock ends on return, so the pointer holds only until the entry is stored again or
// cleared.
const CachedParagraphLayout* TypesetEngine::cached_layout(const core::Ulid& paragraph_id) const {
  const PoisonableSharedMutex::ReadGuard read(cache_lock_);
  const auto entry = cache_.entries.find(paragraph_id);
  return entry == cache_.entries.end() ? nullptr : &entry->second;
}

const CachedParagraphLayout* TypesetEngine::CacheReader::find(const ParagraphCacheKey& key) const {
  const auto entry = engine_.cache_.entries.find(key.paragraph_id);
  // An entry for the same paragraph under another key counts as a miss and stays until a store
  // replaces it.
  const bool hit = entry != engine_.cache_.entries.end() && entry->second.key == key;
  (hit ? engine_.counters_.hits : engine_.counters_.misses).fetch_add(1, std::memory_order_relaxed);
  return hit ? &entry->second : nullptr;
}

void TypesetEngine::CacheWriter::store(const ParagraphCacheKey& key,
                                       std::vector<LineLayout> lines) const {
  float total_height = 0;
  for (const LineLayout& line : lines) total_height += line.height;
  CachedParagraphLayout& entry = engine_.cache_.entries[key.paragraph_id];
  entry.key = key;
  // Count and height are taken before the lines are moved away.
  entry.line_count = lines.size();
  entry.total_height = total_height;
  entry.lines = std::move(lines);
}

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
  // An equal setup keeps the cache and the generation.
  if (setup == engine.page_setup_) return;
  engine.page_setup_ = std::move(setup);
  clear_layout_cache(engine);
}

void clear_layout_cache(TypesetEngine& engine) {
  const PoisonableSharedMutex::WriteGuard guard(engine.cache_lock_);
  // Counted before clearing, so the discarded total includes these entries.
  const std::size_t removed = engine.cache_.entries.size();
  engine.cache_.entries.clear();  // keeps the buckets
  engine.counters_.discarded.fetch_add(removed, std::memory_order_relaxed);
  engine.generation_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace vmr::typeset
