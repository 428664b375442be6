#include "shaping/shaped_word_cache.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "vmr/base/hash_mix.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace vmr::typeset {
namespace {

std::atomic<bool> cache_enabled{true};

// The faces a chain can shape with, primary first (null when it has none),
// held inline; a chain of more faces than this is shaped without the memo.
constexpr std::size_t kMaxFaces = 8;

struct ChainFaces {
  std::array<const ShapingFace*, kMaxFaces> faces{};
  std::uint8_t count = 0;

  std::span<const ShapingFace* const> view() const { return {faces.data(), count}; }
};

std::optional<ChainFaces> chain_faces(const FontChain& chain) {
  if (chain.fallbacks.size() + 1 > kMaxFaces) return std::nullopt;
  ChainFaces out;
  out.faces[out.count++] = chain.primary ? chain.primary->shaping.get() : nullptr;
  for (const ChainEntry& entry : chain.fallbacks) out.faces[out.count++] = entry.shaping.get();
  return out;
}

struct Key {
  const ChainFaces& faces;
  std::string_view text;
  float font_size;
  bool rtl;
  std::span<const FeatureRequest> features;
};

std::uint64_t combine(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t hash_of(const Key& k) {
  std::uint64_t h = std::hash<std::string_view>{}(k.text);
  for (const ShapingFace* face : k.faces.view()) h = combine(h, reinterpret_cast<std::uintptr_t>(face));
  h = combine(h, std::bit_cast<std::uint32_t>(k.font_size));
  h = combine(h, k.rtl ? 1 : 0);
  for (const FeatureRequest& f : k.features) {
    h = combine(h, (std::uint64_t{f.tag} << 32) | f.value);
    h = combine(h, (std::uint64_t{f.start} << 32) | f.end);
  }
  // Both halves are used (slot and tag), so both must depend on every bit.
  return mix_bits(h);
}

// One generation of the memo. Its entries' texts, feature lists and glyphs
// sit end to end in three arrays, and an open-addressed table of hashes finds
// them, so that a look-up touches one small table and one entry and a stored
// run costs no allocation of its own.
class Generation {
 public:
  static constexpr std::size_t kCapacity = kShapedWordCacheEntries / 2;

  // What a look-up compares first comes first.
  struct Entry {
    std::uint64_t hash;
    std::uint32_t text_at, text_size;
    float font_size;
    bool rtl;
    std::uint32_t features_at, features_size;
    std::uint32_t glyphs_at, glyphs_size;
    std::uint32_t pieces_at, pieces_size;
    float width;
    FaceUsed face_used;
    ChainFaces faces;
  };

  Generation() : slots_(kSlots) { entries_.reserve(kCapacity); }

  bool full() const { return entries_.size() >= kCapacity; }

  const Entry* find(const Key& key, std::uint64_t hash) const {
    const std::uint32_t tag = tag_of(hash);
    for (std::size_t at = hash & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
      const Slot slot = slots_[at];
      if (slot.entry == 0) return nullptr;
      if (slot.tag != tag) continue;
      const Entry& e = entries_[slot.entry - 1];
      if (e.hash == hash && matches(e, key)) return &e;
    }
  }

  // Not called when full, so the table is never more than half taken.
  const Entry& insert(const Key& key, std::uint64_t hash, std::span<const ShapedGlyph> glyphs,
                      std::span<const FacePiece> pieces, float width, FaceUsed face_used) {
    Entry e{hash,
            static_cast<std::uint32_t>(texts_.size()),
            static_cast<std::uint32_t>(key.text.size()),
            key.font_size,
            key.rtl,
            static_cast<std::uint32_t>(features_.size()),
            static_cast<std::uint32_t>(key.features.size()),
            static_cast<std::uint32_t>(glyphs_.size()),
            static_cast<std::uint32_t>(glyphs.size()),
            static_cast<std::uint32_t>(pieces_.size()),
            static_cast<std::uint32_t>(pieces.size()),
            width,
            face_used,
            key.faces};
    texts_.insert(texts_.end(), key.text.begin(), key.text.end());
    features_.insert(features_.end(), key.features.begin(), key.features.end());
    glyphs_.insert(glyphs_.end(), glyphs.begin(), glyphs.end());
    pieces_.insert(pieces_.end(), pieces.begin(), pieces.end());
    entries_.push_back(e);
    std::size_t at = hash & (kSlots - 1);
    while (slots_[at].entry != 0) at = (at + 1) & (kSlots - 1);
    slots_[at] = Slot{tag_of(hash), static_cast<std::uint32_t>(entries_.size())};
    return entries_.back();
  }

  std::span<const ShapedGlyph> glyphs(const Entry& e) const {
    return {glyphs_.data() + e.glyphs_at, e.glyphs_size};
  }

  std::span<const FacePiece> pieces(const Entry& e) const {
    return {pieces_.data() + e.pieces_at, e.pieces_size};
  }

  // An entry of another generation, with its key and glyphs.
  const Entry& adopt(const Generation& from, const Entry& e) {
    const Key key{e.faces, from.text(e), e.font_size, e.rtl, from.features(e)};
    return insert(key, e.hash, from.glyphs(e), from.pieces(e), e.width, e.face_used);
  }

  // An entry's face pointers must never come to stand for another face, so
  // each generation holds the faces its keys name: one reference per face,
  // taken once, rather than one per entry (references are shared between
  // threads, and their counts would be written by every thread).
  void keep_alive(const FontChain& chain) {
    auto hold = [&](const std::shared_ptr<const ShapingFace>& face) {
      if (!face) return;
      const bool held =
          std::any_of(alive_.begin(), alive_.end(), [&](const auto& f) { return f == face; });
      if (!held) alive_.push_back(face);
    };
    if (chain.primary) hold(chain.primary->shaping);
    for (const ChainEntry& entry : chain.fallbacks) hold(entry.shaping);
  }

 private:
  static constexpr std::size_t kSlots = 2 * kCapacity;  // a power of two
  static_assert(std::has_single_bit(kSlots));

  // The slot's entry (index + 1; 0 is free) with the high half of its hash,
  // so that a probe reads an entry only when the tags agree.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t entry = 0;
  };

  static std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  std::string_view text(const Entry& e) const { return {texts_.data() + e.text_at, e.text_size}; }
  std::span<const FeatureRequest> features(const Entry& e) const {
    return {features_.data() + e.features_at, e.features_size};
  }

  bool matches(const Entry& e, const Key& k) const {
    // Sizes compare by bit pattern, so that -0 and 0 stay apart.
    return std::bit_cast<std::uint32_t>(e.font_size) == std::bit_cast<std::uint32_t>(k.font_size) &&
           e.rtl == k.rtl && text(e) == k.text &&
           std::equal(e.faces.faces.begin(), e.faces.faces.begin() + e.faces.count,
                      k.faces.faces.begin(), k.faces.faces.begin() + k.faces.count) &&
           std::equal(features(e).begin(), features(e).end(), k.features.begin(), k.features.end());
  }

  std::vector<Entry> entries_;
  std::vector<char> texts_;
  std::vector<FeatureRequest> features_;
  std::vector<ShapedGlyph> glyphs_;
  std::vector<FacePiece> pieces_;
  std::vector<Slot> slots_;
  std::vector<std::shared_ptr<const ShapingFace>> alive_;
};

ShapedRunView view_of(const Generation& generation, const Generation::Entry& e) {
  return ShapedRunView{generation.glyphs(e), e.width, e.face_used, generation.pieces(e)};
}

// Two generations: a full current one becomes the previous one, so the runs
// met again since the last turn survive it; a run found in the previous
// generation is copied into the current one.
class Memo;

// Every thread's memo, for release_shaped_word_memos; never destroyed, as
// pool threads may end after the program's statics.
struct MemoRegistry {
  std::mutex lock;
  std::vector<Memo*> memos;
};

MemoRegistry& memo_registry() {
  static auto* registry = new MemoRegistry;
  return *registry;
}

class Memo {
 public:
  Memo() {
    MemoRegistry& registry = memo_registry();
    const std::lock_guard guard(registry.lock);
    registry.memos.push_back(this);
  }
  ~Memo() {
    MemoRegistry& registry = memo_registry();
    const std::lock_guard guard(registry.lock);
    std::erase(registry.memos, this);
  }
  Memo(const Memo&) = delete;
  Memo& operator=(const Memo&) = delete;

  void release() {
    current_ = Generation{};
    previous_ = Generation{};
  }

  ShapedRunView find_or_shape(const FontChain& chain, const Key& key) {
    const std::uint64_t hash = hash_of(key);
    if (const auto* e = current_.find(key, hash)) return view_of(current_, *e);
    if (const auto* e = previous_.find(key, hash)) {
      if (current_.full()) {
        // A turn drops the generation that holds the entry: it is kept until
        // the entry is copied (a moved generation keeps its arrays where
        // they were, so the entry stays where it is).
        const Generation dropped = turn();
        current_.keep_alive(chain);
        return view_of(current_, current_.adopt(dropped, *e));
      }
      current_.keep_alive(chain);
      return view_of(current_, current_.adopt(previous_, *e));
    }
    ShapedRun run = shape_or_estimate_run(chain, key.text, key.font_size, key.rtl, key.features);
    if (current_.full()) turn();
    current_.keep_alive(chain);
    return view_of(current_,
                   current_.insert(key, hash, run.glyphs, run.pieces, run.width, run.face_used));
  }

 private:
  // Makes the current generation the previous one and starts a new one;
  // answers the generation that was dropped.
  Generation turn() {
    Generation dropped = std::move(previous_);
    previous_ = std::move(current_);
    current_ = Generation{};
    return dropped;
  }

  Generation current_;
  Generation previous_;
};

}  // namespace

void release_shaped_word_memos() {
  MemoRegistry& registry = memo_registry();
  const std::lock_guard guard(registry.lock);
  for (Memo* memo : registry.memos) memo->release();
}

void set_shaped_word_cache_enabled(bool enabled) {
  cache_enabled.store(enabled, std::memory_order_relaxed);
}

ShapedRunView shape_or_estimate_run_view(const FontChain& chain, std::string_view text,
                                         float font_size, bool rtl,
                                         std::span<const FeatureRequest> features,
                                         ShapedRun& unmemoized) {
  const std::optional<ChainFaces> faces = chain_faces(chain);
  if (!faces || text.size() > kShapedWordCacheMaxBytes ||
      !cache_enabled.load(std::memory_order_relaxed)) {
    unmemoized = shape_or_estimate_run(chain, text, font_size, rtl, features);
    return ShapedRunView{unmemoized.glyphs, unmemoized.width, unmemoized.face_used,
                         unmemoized.pieces};
  }
  thread_local Memo memo;
  return memo.find_or_shape(chain, Key{*faces, text, font_size, rtl, features});
}

ShapedRun shape_or_estimate_run_cached(const FontChain& chain, std::string_view text,
                                       float font_size, bool rtl,
                                       std::span<const FeatureRequest> features) {
  ShapedRun unmemoized;
  const ShapedRunView view =
      shape_or_estimate_run_view(chain, text, font_size, rtl, features, unmemoized);
  ShapedRun run;
  run.glyphs.assign(view.glyphs.begin(), view.glyphs.end());
  run.width = view.width;
  run.font_size = font_size;
  run.rtl = rtl;
  run.face_used = view.face_used;
  run.pieces.assign(view.pieces.begin(), view.pieces.end());
  return run;
}

}  // namespace vmr::typeset
