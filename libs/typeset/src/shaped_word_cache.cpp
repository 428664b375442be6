#include "shaped_word_cache.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vmr/typeset/shape_run.hpp"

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

struct KeyView {
  std::span<const ShapingFace* const> faces;
  std::string_view text;
  float font_size;
  bool rtl;
  std::span<const FeatureRequest> features;
};

struct Key {
  ChainFaces faces;
  std::string text;
  float font_size;
  bool rtl;
  std::vector<FeatureRequest> features;

  KeyView view() const { return KeyView{faces.view(), text, font_size, rtl, features}; }
};

std::size_t hash_of(const KeyView& k) {
  std::size_t h = std::hash<std::string_view>{}(k.text);
  auto mix = [&h](std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  for (const ShapingFace* face : k.faces) mix(reinterpret_cast<std::uintptr_t>(face));
  mix(std::bit_cast<std::uint32_t>(k.font_size));
  mix(k.rtl ? 1 : 0);
  for (const FeatureRequest& f : k.features) {
    mix((std::uint64_t{f.tag} << 32) | f.value);
    mix((std::uint64_t{f.start} << 32) | f.end);
  }
  return h;
}

bool equal(const KeyView& a, const KeyView& b) {
  // Sizes compare by bit pattern, so that -0 and 0 stay apart.
  return std::bit_cast<std::uint32_t>(a.font_size) == std::bit_cast<std::uint32_t>(b.font_size) &&
         a.rtl == b.rtl && a.text == b.text &&
         std::equal(a.faces.begin(), a.faces.end(), b.faces.begin(), b.faces.end()) &&
         std::equal(a.features.begin(), a.features.end(), b.features.begin(), b.features.end());
}

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(const Key& k) const { return hash_of(k.view()); }
  std::size_t operator()(const KeyView& k) const { return hash_of(k); }
};

struct KeyEqual {
  using is_transparent = void;
  bool operator()(const Key& a, const Key& b) const { return equal(a.view(), b.view()); }
  bool operator()(const KeyView& a, const Key& b) const { return equal(a, b.view()); }
  bool operator()(const Key& a, const KeyView& b) const { return equal(a.view(), b); }
};

using Runs = std::unordered_map<Key, ShapedRun, KeyHash, KeyEqual>;

// Two generations: a full current one becomes the previous one, so the runs
// met again since the last turn survive it; a run found in the previous
// generation moves back into the current one.
class Memo {
 public:
  const ShapedRun* find(const KeyView& key, const FontChain& chain) {
    if (const auto it = current_.find(key); it != current_.end()) return &it->second;
    const auto old = previous_.find(key);
    if (old == previous_.end()) return nullptr;
    auto node = previous_.extract(old);
    make_room();
    keep_alive(chain);
    return &current_.insert(std::move(node)).position->second;
  }

  void insert(const FontChain& chain, Key key, ShapedRun run) {
    make_room();
    keep_alive(chain);
    current_.emplace(std::move(key), std::move(run));
  }

 private:
  void make_room() {
    if (current_.size() < kShapedWordCacheEntries / 2) return;
    previous_ = std::move(current_);
    current_ = Runs{};
    // The dropped generation's faces go with it; an entry moved forward was
    // held again for the current one when it moved.
    alive_previous_ = std::move(alive_);
    alive_.clear();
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

  Runs current_;
  Runs previous_;
  std::vector<std::shared_ptr<const ShapingFace>> alive_;
  std::vector<std::shared_ptr<const ShapingFace>> alive_previous_;
};

}  // namespace

void set_shaped_word_cache_enabled(bool enabled) {
  cache_enabled.store(enabled, std::memory_order_relaxed);
}

ShapedRun shape_or_estimate_run_cached(const FontChain& chain, std::string_view text,
                                       float font_size, bool rtl,
                                       std::span<const FeatureRequest> features) {
  const std::optional<ChainFaces> faces = chain_faces(chain);
  if (!faces || text.size() > kShapedWordCacheMaxBytes ||
      !cache_enabled.load(std::memory_order_relaxed)) {
    return shape_or_estimate_run(chain, text, font_size, rtl, features);
  }
  thread_local Memo memo;
  const KeyView view{faces->view(), text, font_size, rtl, features};
  if (const ShapedRun* found = memo.find(view, chain)) return *found;

  ShapedRun run = shape_or_estimate_run(chain, text, font_size, rtl, features);
  memo.insert(chain,
              Key{*faces, std::string(text), font_size, rtl, {features.begin(), features.end()}},
              run);
  return run;
}

}  // namespace vmr::typeset
