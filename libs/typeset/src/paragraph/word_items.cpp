/*
 * Cuts a word into runs wherever the bidi level or the span changes, shapes each run and appends
 * the boxes to the WordContext. append_word_items finds the cuts and drives a WordRuns, which
 * works out a run's look, features and font chain before shaping it. All lasting state sits in the
 * context, so the palette, font list, chain cache and glyph blocks carry over from word to word.
 * Each item is appended together with its RunStyle, which keeps the two lists aligned by index.
 */
#include "paragraph/word_items.hpp"

#include <cmath>

#include "shaping/feature_lists.hpp"
#include "shaping/shaped_word_cache.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace vmr::typeset {
namespace {

using core::MasoreticVariant;

// A run's look once its span's format is laid over the paragraph's. The colour is held by address
// because color_index compares addresses.
struct RunLook {
  float size = 0;
  const core::Color* color = nullptr;  // the paragraph's or its span's
  std::uint16_t weight = 400;
  bool underline = false;
  bool italic = false;
  float shift = 0;
};

// Also turns down NaN and infinity, so an unusable size in a format leaves the inherited one
// standing.
bool positive_finite(float v) {
  return std::isfinite(v) && v > 0;
}

// Factor on the run's size: at 10 points a Rabbatai letter is set at 13, a Zeira or Teluyah one at
// 7.2.
float variant_scale(const std::optional<MasoreticVariant>& v) {
  if (!v) return 1.0f;
  switch (*v) {
    case MasoreticVariant::Rabbatai:
      return 1.3f;
    case MasoreticVariant::Zeira:
    case MasoreticVariant::Teluyah:
      return 0.72f;
    case MasoreticVariant::Regular:
      break;
  }
  return 1.0f;
}

// The feature requested along with the change of size. An empty view means none, and
// add_word_run_features tests for it before making a tag.
std::string_view variant_feature(const std::optional<MasoreticVariant>& v) {
  if (!v) return {};
  switch (*v) {
    case MasoreticVariant::Rabbatai:
      return "titl";
    case MasoreticVariant::Zeira:
      return "smcp";
    case MasoreticVariant::Teluyah:
      return "sups";
    case MasoreticVariant::Regular:
      break;
  }
  return {};
}

// A teluyah letter hangs above the line by this share of the paragraph size.
constexpr float kTeluyahRise = 0.38f;

// Lives for one append_word_items call and borrows the context, which must outlast it.
class WordRuns {
 public:
  explicit WordRuns(WordContext& ctx) : ctx_(ctx) {}

  std::uint8_t level_at(std::size_t byte) const {
    return byte < ctx_.levels.size() ? ctx_.levels[byte] : ctx_.default_level;
  }

  // An index beyond the paragraph's spans counts as no span, which lets format_at index the list
  // without a check of its own.
  std::uint32_t span_index_at(std::size_t byte) const {
    if (ctx_.paragraph == nullptr || byte >= ctx_.span_map.size()) return kNoSpan;
    const std::uint32_t index = ctx_.span_map[byte];
    return index < ctx_.paragraph->spans.size() ? index : kNoSpan;
  }

  const core::CharacterFormat* format_at(std::size_t byte) const {
    const std::uint32_t index = span_index_at(byte);
    return index == kNoSpan ? nullptr : &ctx_.paragraph->spans[index].format;
  }

  // The span at the space gives colour, weight, underline and italic, but size and font stay the
  // paragraph's, so a span's own size does not alter the space. A space 3 points wide gives
  // Glue{3, 0.9, 0.6}.
  void append_glue(std::size_t space_offset) {
    const core::CharacterFormat* format = format_at(space_offset);
    const float w = ctx_.space_width;
    ctx_.items.emplace_back(Glue{w, 0.3f * w, 0.2f * w});
    RunStyle style;
    style.offset = static_cast<std::uint32_t>(space_offset);
    style.font_size = ctx_.font_size;
    style.font_index = ctx_.primary_font_index;
    style.color_index = color_index(format && format->color ? *format->color : ctx_.color);
    style.weight = format && format->font_weight ? *format->font_weight : ctx_.weight;
    style.is_rtl = level_at(space_offset);
    style.underline = format && format->underline.value_or(false) ? 1 : 0;
    style.italic = format && format->italic.value_or(false) ? 1 : 0;
    ctx_.run_styles.push_back(style);
  }

  // Format and level are read at the first byte and stand for the whole run, so the caller must
  // cut wherever either changes.
  void append_run(std::size_t start, std::size_t end) {
    const std::string_view text = ctx_.text.substr(start, end - start);
    const core::CharacterFormat* format = format_at(start);
    const RunLook look = run_look(format);
    std::vector<FeatureRequest>& features = ctx_.features;
    // The list is shared by all runs: without this the previous run's requests would apply here
    // too. Clearing keeps its storage for reuse.
    features.clear();
    add_word_run_features(ctx_, format, text, features);
    const FontChain& chain = run_chain(format);
    const std::uint8_t level = level_at(start);

    // Declared outside the call because the returned view may borrow from it until the boxes are
    // appended.
    ShapedRun unmemoized;
    // Only the low bit of the level gives the direction: level 1 runs right to left, level 2 left
    // to right.
    const ShapedRunView run =
        shape_or_estimate_run_view(chain, text, look.size, (level & 1) != 0, features, unmemoized);
    if (run.pieces.empty()) {
      append_box(chain, look, level, start, start, text, run.glyphs, run.width, run.face_used);
      return;
    }
    // A run at byte 40 with pieces 0 to 6 and 6 to 10 gives boxes at offsets 40 and 46, while the
    // clusters of both are shifted by 40, the run's start.
    for (const FacePiece& piece : run.pieces)
      append_box(chain, look, level, start, start + piece.start,
                 text.substr(piece.start, piece.end - piece.start),
                 run.glyphs.subspan(piece.first_glyph, piece.glyph_count), piece.width,
                 piece.face_used);
  }

 private:
  // One face's box of a run: `text` starts at `start` in the paragraph; the
  // glyphs' clusters count from the run's start.
  void append_box(const FontChain& chain, const RunLook& look, std::uint8_t level,
                  std::size_t run_start, std::size_t start, std::string_view text,
                  std::span<const ShapedGlyph> glyphs, float width, const FaceUsed& used) {
    // The room must be taken before `first` and the box's span are formed: the appends below then
    // never reallocate the block, and earlier boxes keep their glyphs.
    std::vector<ShapedGlyph>& block = ctx_.box_glyphs.room_for(glyphs.size());
    const std::size_t first = block.size();
    for (ShapedGlyph g : glyphs) {
      g.cluster += static_cast<std::uint32_t>(run_start);
      // The shift is carried by the glyphs alone; RunStyle has no field for it.
      g.y_offset += look.shift;
      block.push_back(g);
    }
    Box box{text, std::span<const ShapedGlyph>(block.data() + first, glyphs.size()), width};
    RunStyle style;
    style.offset = static_cast<std::uint32_t>(start);
    style.font_size = look.size;
    style.font_index = font_name_index(ctx_.fonts, face_used_name(chain, used));
    style.color_index = color_index(*look.color);
    style.weight = look.weight;
    style.is_rtl = level;
    style.underline = look.underline ? 1 : 0;
    style.italic = look.italic ? 1 : 0;
    // An estimated run is not marked as fallback, since no other face stood in for the named one.
    style.fallback = used.kind == FaceUsed::Kind::Fallback || used.kind == FaceUsed::Kind::System;
    ctx_.items.emplace_back(std::move(box));
    ctx_.run_styles.push_back(style);
  }

  // The colours asked for are the paragraph's and its spans', which stay
  // where they are while the paragraph is laid out, and the palette only
  // grows: the same colour asked again has the index it was given.
  std::uint16_t color_index(const core::Color& color) {
    if (&color != ctx_.last_color) {
      ctx_.last_color_index = color_palette_index(ctx_.palette, color);
      ctx_.last_color = &color;
    }
    return ctx_.last_color_index;
  }

  // Size is settled first, then scaled: in a 10 point paragraph a span of size 20 with scale 0.5
  // comes out at 10, and a Rabbatai span of size 20 without a scale at 26.
  RunLook run_look(const core::CharacterFormat* format) const {
    RunLook look{ctx_.font_size, &ctx_.color, ctx_.weight, false, false, 0};
    if (format == nullptr) return look;
    if (format->font_size_pt && positive_finite(*format->font_size_pt))
      look.size = *format->font_size_pt;
    if (format->color) look.color = &*format->color;
    if (format->font_weight) look.weight = *format->font_weight;
    look.underline = format->underline.value_or(false);
    look.italic = format->italic.value_or(false);
    // An explicit scale, even an unusable one, replaces the variant's.
    if (format->font_scale) {
      if (positive_finite(*format->font_scale)) look.size *= *format->font_scale;
    } else {
      look.size *= variant_scale(format->masoretic_variant);
    }
    // An explicit shift replaces the Teluyah rise, even a non-finite one, which counts as 0.
    if (format->baseline_shift_pt) {
      look.shift = std::isfinite(*format->baseline_shift_pt) ? *format->baseline_shift_pt : 0.0f;
    } else if (format->masoretic_variant == MasoreticVariant::Teluyah) {
      // Taken from the paragraph's size, not the run's: 3.8 points in a 10 point paragraph,
      // whatever the span's own size.
      look.shift = kTeluyahRise * ctx_.font_size;
    }
    return look;
  }

  // Gives the paragraph's chain unless the span's family or weight leads to another face. The
  // reference stays good as the cache grows, since unordered_map does not move its elements.
  const FontChain& run_chain(const core::CharacterFormat* format) {
    static const FontChain kNoFaces;
    const FontChain& paragraph_chain = ctx_.chain ? *ctx_.chain : kNoFaces;
    if (format == nullptr || (!format->font_family && !format->font_weight) ||
        paragraph_chain.store == nullptr)
      return paragraph_chain;
    // A span that sets only a weight still needs a family to resolve it in: the style's, or else
    // the primary face's name.
    std::optional<std::string_view> family;
    if (format->font_family)
      family = *format->font_family;
    else if (ctx_.style != nullptr)
      family = ctx_.style->font_family;
    else if (ctx_.primary_face)
      family = *ctx_.primary_face;
    if (!family) return paragraph_chain;
    const std::uint16_t weight = format->font_weight.value_or(ctx_.weight);
    std::string face = resolve_face_for_weight(*paragraph_chain.store, *family, weight);
    if (ctx_.primary_face && face == *ctx_.primary_face) return paragraph_chain;
    auto it = ctx_.chain_cache.find(face);
    // Keyed by the resolved face, so different family and weight pairs that end at one face share
    // a chain. The chain is built before `face` is moved into the key.
    if (it == ctx_.chain_cache.end()) {
      FontChain chain = font_chain_for_family(*paragraph_chain.store, face);
      it = ctx_.chain_cache.emplace(std::move(face), std::move(chain)).first;
    }
    return it->second;
  }

  // An estimated run, a missing primary or an index past the fallbacks gives no name, which
  // font_name_index turns into kNoFontIndex.
  static std::optional<std::string_view> face_used_name(const FontChain& chain,
                                                        const FaceUsed& used) {
    switch (used.kind) {
      case FaceUsed::Kind::Primary:
        if (chain.primary) return chain.primary->face->name;
        return std::nullopt;
      case FaceUsed::Kind::Fallback:
        if (used.fallback_index < chain.fallbacks.size())
          return chain.fallbacks[used.fallback_index].face->name;
        return std::nullopt;
      // Here fallback_index counts in the system registry, not in chain.fallbacks.
      case FaceUsed::Kind::System:
        // The registry keeps its faces, and so their names, for the process.
        if (const SharedFace face = system_face(used.fallback_index)) return face->name;
        return std::nullopt;
      case FaceUsed::Kind::Estimated:
        break;
    }
    return std::nullopt;
  }

  WordContext& ctx_;
};

}  // namespace

// Opens a new block when the last lacks room and leaves that block's remainder unused. After a
// full block of 256, a request for 40 reserves 512 and one for 600 reserves 600. Growing blocks_
// moves the inner vectors, which keep their storage, so borrowed slices stay valid.
std::vector<ShapedGlyph>& BoxGlyphs::room_for(std::size_t count) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < count) {
    const std::size_t size = blocks_.empty() ? first_block_ : 2 * blocks_.back().capacity();
    blocks_.emplace_back().reserve(std::max(size, count));
  }
  return blocks_.back();
}

std::vector<FeatureRequest> word_run_features(const WordContext& ctx,
                                              const core::CharacterFormat* format,
                                              std::string_view text) {
  std::vector<FeatureRequest> out;
  add_word_run_features(ctx, format, text, out);
  return out;
}

// Goes from the general to the particular: typography settings, style, patches in their order, the
// span's variant, the span's own features. `out` is added to, not cleared; append_run empties it
// first.
void add_word_run_features(const WordContext& ctx, const core::CharacterFormat* format,
                           std::string_view text, std::vector<FeatureRequest>& out) {
  static const TypographySettings kDefaults;
  add_typography_features(ctx.typography ? *ctx.typography : kDefaults, text, out);
  const auto add = [&out](const std::optional<core::FeatureSettings>& settings) {
    if (settings) add_feature_requests_from_settings(*settings, out);
  };
  if (ctx.style != nullptr) add(ctx.style->opentype_features);
  if (ctx.paragraph != nullptr)
    for (const core::StylePatch& patch : ctx.paragraph->style_patches) add(patch.opentype_features);
  if (format != nullptr) {
    const std::string_view variant = variant_feature(format->masoretic_variant);
    if (!variant.empty()) out.push_back(FeatureRequest{feature_tag(variant), 1, 0, 0xFFFFFFFF});
    add(format->opentype_features);
  }
}

void append_word_items(WordContext& context, std::size_t start, std::size_t end, bool after_space,
                       std::size_t space_offset) {
  WordRuns runs(context);
  // Comes before the range is checked, so an empty word still leaves its space.
  if (after_space) runs.append_glue(space_offset);
  end = std::min(end, context.text.size());
  if (start >= end) return;

  std::size_t run_start = start;
  std::uint8_t run_level = runs.level_at(start);
  std::uint32_t run_span = runs.span_index_at(start);
  // Steps by whole characters and looks at each one's first byte, so no cut falls inside a
  // multi-byte character. A word at bytes 10 to 16 whose span changes at 13 gives the runs 10 to
  // 13 and 13 to 16.
  for (std::size_t pos = start; pos < end;) {
    const auto d = utf8::decode(context.text, pos);
    const std::uint8_t level = runs.level_at(pos);
    const std::uint32_t span = runs.span_index_at(pos);
    if (pos != run_start && (level != run_level || span != run_span)) {
      runs.append_run(run_start, pos);
      run_start = pos;
      run_level = level;
      run_span = span;
    }
    pos += d.length;
  }
  // The loop closes a run only when the next one begins, so the last is still open here.
  runs.append_run(run_start, std::min(end, context.text.size()));
}

std::uint16_t color_palette_index(std::vector<core::Color>& palette, const core::Color& color) {
  std::size_t index = 0;
  while (index < palette.size() && !(palette[index] == color)) ++index;
  if (index == palette.size()) palette.push_back(color);
  return index > 0xFFFF ? 0 : static_cast<std::uint16_t>(index);
}

std::uint16_t font_name_index(std::vector<std::string>& fonts,
                              const std::optional<std::string_view>& name) {
  if (!name) return kNoFontIndex;
  std::size_t index = 0;
  while (index < fonts.size() && fonts[index] != *name) ++index;
  if (index == fonts.size()) fonts.emplace_back(*name);
  // 0xFFFF is kept for "no font", so 65534 is the highest index a name can get; a colour may still
  // use 65535.
  return index >= kNoFontIndex ? kNoFontIndex : static_cast<std::uint16_t>(index);
}

}  // namespace vmr::typeset
