#pragma once
// The engine's long-lived state, one per workspace session: the page setup of
// the next run, the font store, and the paragraph layout cache that carries
// laid-out paragraphs from run to run. During a run the setup and the font
// store are only read; the cache is the only shared mutable state, behind its
// own read-write lock, reached through the engine's reader and writer.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vmr/base/poisonable_shared_mutex.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/records/page_setup.hpp"

namespace vmr::typeset {

// Statistics of the cache as read at one moment.
struct CacheCounts {
  std::uint64_t hits = 0;       // layouts served from the cache
  std::uint64_t misses = 0;     // layouts computed anew
  std::uint64_t discarded = 0;  // entries thrown away on clearing
  friend bool operator==(const CacheCounts&, const CacheCounts&) = default;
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

class TypesetEngine {
 public:
  TypesetEngine(PageSetup setup, FontStore fonts);

  const PageSetup& page_setup() const { return page_setup_; }
  const FontStore& font_store() const { return font_store_; }
  // Another font store: the cache is cleared, its layouts were set in the
  // old faces.
  void set_font_store(FontStore fonts);

  // Off for a one-shot run that typesets once: its layouts are not kept for
  // a next run (look-ups still count hits and misses).
  bool keeps_layouts() const { return keeps_layouts_; }
  void set_keeps_layouts(bool keep) { keeps_layouts_ = keep; }

  CacheCounts cache_counts() const;
  std::size_t cached_paragraphs() const;
  // The entry of a paragraph id, for tests and diagnosis. Only while no run
  // stores into the cache.
  const CachedParagraphLayout* cached_layout(const core::Ulid& paragraph_id) const;
  // Grows each time the cache is cleared (another setup or font store):
  // pages kept from a run of an older generation were set in what is gone.
  std::uint64_t generation() const { return generation_.load(std::memory_order_relaxed); }
  // A writer left the cache by an exception; it is used all the same.
  bool cache_poisoned() const { return cache_lock_.poisoned(); }

  // Look-ups under the read lock, held as long as the reader lives; the
  // pool's workers may look up through one reader at the same time.
  class CacheReader {
   public:
    explicit CacheReader(const TypesetEngine& engine)
        : engine_(engine), lock_(engine.cache_lock_) {}
    // The entry whose key is `key`, counted as a hit; none, counted as a miss.
    const CachedParagraphLayout* find(const ParagraphCacheKey& key) const;

   private:
    const TypesetEngine& engine_;
    PoisonableSharedMutex::ReadGuard lock_;
  };

  // Stores under the write lock, held as long as the writer lives.
  class CacheWriter {
   public:
    explicit CacheWriter(const TypesetEngine& engine)
        : engine_(engine), lock_(engine.cache_lock_) {}
    // The lines as the entry of the key's paragraph, replacing any entry of
    // that id.
    void store(const ParagraphCacheKey& key, std::vector<LineLayout> lines) const;

   private:
    const TypesetEngine& engine_;
    PoisonableSharedMutex::WriteGuard lock_;
  };

 private:
  friend void set_page_setup(TypesetEngine& engine, PageSetup setup);
  friend void clear_layout_cache(TypesetEngine& engine);

  struct Counters {
    std::atomic<std::uint64_t> hits{0};
    std::atomic<std::uint64_t> misses{0};
    std::atomic<std::uint64_t> discarded{0};
  };

  PageSetup page_setup_;
  FontStore font_store_;
  bool keeps_layouts_ = true;
  // Changed by runs that share the engine, only under cache_lock_ (a
  // poisoned lock is used all the same); the counters by pool workers at
  // the same time.
  mutable ParagraphLayoutCache cache_;
  mutable PoisonableSharedMutex cache_lock_;
  mutable Counters counters_;
  std::atomic<std::uint64_t> generation_{0};
};

// A fresh engine: the setup, the built-in faces, an empty cache, zero counters.
std::unique_ptr<TypesetEngine> new_typeset_engine(PageSetup setup);

// Keeps everything when the setup equals the engine's; otherwise installs it
// and clears the cache.
void set_page_setup(TypesetEngine& engine, PageSetup setup);

// Under the write lock: removes every entry (the table keeps its capacity)
// and adds their number to the discarded counter.
void clear_layout_cache(TypesetEngine& engine);

// Gives back what the layout threads keep between runs (their memos of
// shaped words); the next layout starts them again. Only while no layout
// runs.
void release_layout_memory();

}  // namespace vmr::typeset
