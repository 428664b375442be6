#pragma once
// The engine's long-lived state, one per workspace session: the page setup of
// the next run, the font store, and the paragraph layout cache that carries
// laid-out paragraphs from run to run. During a run the setup and the font
// store are only read; the cache is the only shared mutable state, behind its
// own read-write lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vmr/core/ids.hpp"
#include "vmr/typeset/cache/poisonable_shared_mutex.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/records/page_setup.hpp"

namespace vmr::typeset {

// Statistics of the cache, updated by pool workers at the same time.
struct CacheCounters {
  std::atomic<std::uint64_t> hits{0};       // layouts served from the cache
  std::atomic<std::uint64_t> misses{0};     // layouts computed anew
  std::atomic<std::uint64_t> discarded{0};  // entries thrown away on clearing
};

// The identity of one layout result.
struct ParagraphCacheKey {
  core::Ulid paragraph_id;
  std::uint64_t content_hash = 0;  // paragraph_fingerprint of the paragraph as laid out
  std::uint64_t style_hash = 0;  // style_fingerprint of its named style and the setup's typography
  std::int32_t width_key = 0;    // column width in thousandths of a point

  friend bool operator==(const ParagraphCacheKey&, const ParagraphCacheKey&) = default;
};

// The column width in thousandths of a point, to the nearest (halves away
// from zero), saturated to 64 bits (NaN gives 0) and cut to the low 32 bits:
// widths that differ below a thousandth of a point share a key.
std::int32_t width_key(float width_pt);

struct CachedParagraphLayout {
  ParagraphCacheKey key;
  std::vector<LineLayout> lines;
  std::size_t line_count = 0;
  float total_height = 0;  // the lines' heights added in order
};

// Keyed by paragraph id, with hash keys drawn per engine so that ids chosen
// by a document cannot be made to collide.
class UlidKeyedHash {
 public:
  UlidKeyedHash();
  std::size_t operator()(const core::Ulid& id) const noexcept;

 private:
  std::uint64_t k0_;
  std::uint64_t k1_;
};

// One entry per paragraph id laid out since the cache was last cleared,
// deleted paragraphs included: entries are added or replaced, and removed
// only all at once.
struct ParagraphLayoutCache {
  std::unordered_map<core::Ulid, CachedParagraphLayout, UlidKeyedHash> entries;
};

struct TypesetEngine {
  explicit TypesetEngine(PageSetup setup, FontStore fonts);

  PageSetup page_setup;
  FontStore font_store;
  // Changed by runs that share the engine, only under cache_lock; a
  // poisoned lock is used all the same.
  mutable ParagraphLayoutCache paragraph_cache;
  mutable PoisonableSharedMutex cache_lock;
  std::shared_ptr<CacheCounters> cache_counters = std::make_shared<CacheCounters>();
  // Off for a one-shot run that typesets once: its layouts are not kept for
  // a next run (look-ups still count hits and misses).
  bool keeps_layouts = true;
};

// A fresh engine: the setup, the built-in faces, an empty cache, zero counters.
std::unique_ptr<TypesetEngine> new_typeset_engine(PageSetup setup);

// Keeps everything when the setup equals the engine's; otherwise installs it
// and clears the cache.
void set_page_setup(TypesetEngine& engine, PageSetup setup);

// Under the write lock: removes every entry (the table keeps its capacity)
// and adds their number to the discarded counter.
void clear_layout_cache(TypesetEngine& engine);

// Stores the lines as the entry of the key's paragraph, replacing any entry
// of that id. The caller holds the write lock.
void cache_paragraph_layout(ParagraphLayoutCache& cache, const ParagraphCacheKey& key,
                            std::vector<LineLayout> lines);

// Gives back what the layout threads keep between runs (their memos of
// shaped words); the next layout starts them again. Only while no layout
// runs.
void release_layout_memory();

}  // namespace vmr::typeset
