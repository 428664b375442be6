#include "vmr/typeset/shaping/shape_run.hpp"

#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>

#include "shaping/feature_lists.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"
#include "vmr/typeset/shaping/run_features.hpp"

namespace vmr::typeset {
namespace {

constexpr char32_t kNunHafukha = 0x05C6;
// Most combining marks in a row that are shaped together.
constexpr std::size_t kMarkPiece = 256;
constexpr float kNunHafukhaAdvance = 0.55f;

float estimate_factor(char32_t c) {
  switch (c) {
    case 0x05BE:
      return 0.4f;  // maqaf
    case 0x05C0:
      return 0.25f;  // paseq
    case 0x05C3:
      return 0.4f;  // sof pasuq
    case 0x05C6:
      return 0.55f;  // nun hafukha
    case 0x0020:
      return 0.28f;
    default:
      break;
  }
  if (c >= 0x0591 && c <= 0x05C7) return 0.0f;  // points and cantillation
  if (c >= 0x05D0 && c <= 0x05EA) return 0.55f;
  if (c >= U'a' && c <= U'z') return 0.45f;
  if (c >= U'A' && c <= U'Z') return 0.6f;
  return 0.5f;
}

bool is_unmeasured(char32_t c);

// Characters that need no glyph of their own: white space, controls and the
// default ignorables (bidi marks, joiners, the soft hyphen), which the shaper
// hides when a face lacks them.
bool needs_no_glyph(char32_t c) {
  return is_unmeasured(c) || u_hasBinaryProperty(static_cast<UChar32>(c),
                                                 UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool is_unmeasured(char32_t c) {
  return c <= 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         (c >= 0x7F && c <= 0x9F);
}

struct TextChar {
  std::uint32_t offset;
  char32_t cp;
};

void characters(std::string_view text, std::vector<TextChar>& out) {
  out.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    out.push_back(TextChar{static_cast<std::uint32_t>(pos), d.code_point});
    pos += d.length;
  }
}

std::vector<TextChar> characters(std::string_view text) {
  std::vector<TextChar> out;
  characters(text, out);
  return out;
}

// What shaping a piece needs besides its result, kept per thread and reused
// (a HarfBuzz buffer made and destroyed per run touches reference counts
// shared by every thread).
struct ShapingScratch {
  ShapingScratch() : buffer(hb_buffer_create()) {}
  ~ShapingScratch() { hb_buffer_destroy(buffer); }
  ShapingScratch(const ShapingScratch&) = delete;
  ShapingScratch& operator=(const ShapingScratch&) = delete;

  // A piece longer than any word leaves the room it took to the system
  // rather than to the thread.
  void release_if_large(std::size_t glyphs) {
    if (glyphs <= kKeptGlyphs) return;
    hb_buffer_destroy(buffer);
    buffer = hb_buffer_create();
    clusters = {};
    chars = {};
  }

  static constexpr std::size_t kKeptGlyphs = 4096;
  hb_buffer_t* buffer;
  std::vector<FeatureRequest> requests;
  std::vector<hb_feature_t> features;
  std::vector<std::uint32_t> clusters;
  std::vector<TextChar> chars;
};

ShapingScratch& shaping_scratch() {
  thread_local ShapingScratch scratch;
  return scratch;
}

// The character a glyph stands for: the first of its cluster that the face
// maps to this glyph, else the one the cluster starts with.
std::uint32_t glyph_character(const ShapingFace& face, std::span<const TextChar> chars,
                              std::uint32_t cluster, std::uint32_t cluster_end,
                              std::uint32_t glyph) {
  const auto first =
      std::lower_bound(chars.begin(), chars.end(), cluster,
                       [](const TextChar& c, std::uint32_t off) { return c.offset < off; });
  if (first == chars.end() || first->offset != cluster) return kNoCharacter;
  for (auto it = first; it != chars.end() && it->offset < cluster_end; ++it) {
    const auto mapped = face.glyph_for(it->cp);
    if (mapped && (*mapped & 0xFFFF) == (glyph & 0xFFFF)) return it->cp;
  }
  return first->cp;
}

bool is_combining_mark(char32_t c) {
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Where the run is cut so that no piece holds more than kMarkPiece marks in
// a row: the shaper's work grows with the square of a cluster, and a run of
// marks without a base letter is one cluster. Empty when nothing is cut,
// which is the case for any real text.
std::vector<std::size_t> mark_run_cuts(std::string_view text) {
  std::vector<std::size_t> cuts;
  std::size_t marks = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    if (d.valid && is_combining_mark(d.code_point)) {
      if (marks == kMarkPiece) {
        cuts.push_back(pos);
        marks = 0;
      }
      ++marks;
    } else {
      marks = 0;
    }
    pos += d.length;
  }
  return cuts;
}

// The requests of a run for the piece that starts at `offset` and holds
// `length` bytes, their byte ranges moved onto the piece.
std::vector<FeatureRequest> piece_features(std::span<const FeatureRequest> features,
                                           std::size_t offset, std::size_t length) {
  std::vector<FeatureRequest> out;
  for (FeatureRequest r : features) {
    const std::uint64_t start = r.start, end = r.end;
    if (end <= offset || start >= offset + length) continue;
    r.start = static_cast<std::uint32_t>(start > offset ? start - offset : 0);
    r.end = end >= offset + length ? 0xFFFFFFFF : static_cast<std::uint32_t>(end - offset);
    out.push_back(r);
  }
  return out;
}

// Appends the glyphs of `text` to the run, their clusters moved by `offset`
// (where the text starts in the run's), and adds their advances to its
// width; answers the sum of those advances.
float shape_piece_into(const ShapingFace& face, std::string_view text, float font_size, bool rtl,
                       std::span<const FeatureRequest> features, std::uint32_t offset,
                       ShapedRun& run) {
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return 0;
  float width = 0;

  ShapingScratch& scratch = shaping_scratch();
  merge_with_base_features(features, scratch.requests);
  std::vector<hb_feature_t>& hb_features = scratch.features;
  hb_features.clear();
  for (const FeatureRequest& r : scratch.requests)
    hb_features.push_back(hb_feature_t{r.tag, r.value, r.start, r.end});
  hb_buffer_t* buffer = scratch.buffer;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.font(), buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()));

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  const float scale =
      face.units_per_em() == 0 ? 0.0f : font_size / static_cast<float>(face.units_per_em());

  std::vector<std::uint32_t>& clusters = scratch.clusters;
  clusters.clear();
  for (unsigned i = 0; i < count; ++i) clusters.push_back(infos[i].cluster);
  std::sort(clusters.begin(), clusters.end());
  clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
  characters(text, scratch.chars);
  const std::vector<TextChar>& chars = scratch.chars;

  run.glyphs.reserve(run.glyphs.size() + count);
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t cluster = infos[i].cluster;
    const auto next = std::upper_bound(clusters.begin(), clusters.end(), cluster);
    const std::uint32_t cluster_end =
        next == clusters.end() ? static_cast<std::uint32_t>(text.size()) : *next;
    ShapedGlyph g;
    g.glyph_id = infos[i].codepoint;
    g.cluster = cluster + offset;
    g.ch = glyph_character(face, chars, cluster, cluster_end, g.glyph_id);
    g.x_advance = static_cast<float>(positions[i].x_advance) * scale;
    if (g.ch == kNunHafukha && g.x_advance <= 0) g.x_advance = kNunHafukhaAdvance * font_size;
    g.y_advance = static_cast<float>(positions[i].y_advance) * scale;
    g.x_offset = static_cast<float>(positions[i].x_offset) * scale;
    g.y_offset = static_cast<float>(positions[i].y_offset) * scale;
    width += g.x_advance;
    run.glyphs.push_back(g);
  }
  hb_buffer_clear_contents(buffer);
  scratch.release_if_large(std::max<std::size_t>(count, text.size()));
  run.width += width;
  return width;
}

ShapedRun shape_piece(const ShapingFace& face, std::string_view text, float font_size, bool rtl,
                      std::span<const FeatureRequest> features) {
  ShapedRun run;
  run.font_size = font_size;
  run.rtl = rtl;
  run.face_used = FaceUsed{FaceUsed::Kind::Primary, 0};
  shape_piece_into(face, text, font_size, rtl, features, 0, run);
  return run;
}

}  // namespace

std::vector<FeatureRequest> merge_with_base_features(std::span<const FeatureRequest> requests) {
  std::vector<FeatureRequest> out;
  merge_with_base_features(requests, out);
  return out;
}

void merge_with_base_features(std::span<const FeatureRequest> requests,
                              std::vector<FeatureRequest>& out) {
  static constexpr std::string_view kBase[] = {"kern", "liga", "mark", "mkmk", "ccmp", "calt"};
  out.clear();
  out.reserve(std::size(kBase) + requests.size());
  for (const std::string_view tag : kBase)
    out.push_back(FeatureRequest{feature_tag(tag), 1, 0, 0xFFFFFFFF});
  for (const FeatureRequest& r : requests) {
    const auto same = std::find_if(out.begin(), out.end(),
                                   [&](const FeatureRequest& e) { return e.tag == r.tag; });
    if (same != out.end())
      *same = r;
    else
      out.push_back(r);
  }
}

ShapedRun estimate_run_advances(std::string_view text, float font_size, bool rtl) {
  ShapedRun run;
  run.font_size = font_size;
  run.rtl = rtl;
  run.face_used = FaceUsed{FaceUsed::Kind::Estimated, 0};
  for (const TextChar& c : characters(text)) {
    ShapedGlyph g;
    g.ch = c.cp;
    g.glyph_id = c.cp;
    g.cluster = c.offset;
    g.x_advance = estimate_factor(c.cp) * font_size;
    run.width += g.x_advance;
    run.glyphs.push_back(g);
  }
  return run;
}

ShapedRun shape_run(const ShapingFace& face, std::string_view text, float font_size, bool rtl,
                    std::span<const FeatureRequest> features) {
  std::vector<std::size_t> cuts = mark_run_cuts(text);
  if (cuts.empty()) return shape_piece(face, text, font_size, rtl, features);
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(text.size());
  std::vector<ShapedRun> pieces;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::size_t length = cuts[i + 1] - cuts[i];
    pieces.push_back(shape_piece(face, text.substr(cuts[i], length), font_size, rtl,
                                 piece_features(features, cuts[i], length)));
    for (ShapedGlyph& g : pieces.back().glyphs) g.cluster += static_cast<std::uint32_t>(cuts[i]);
  }
  // Glyphs come in visual order: a right-to-left run starts with its last piece.
  if (rtl) std::reverse(pieces.begin(), pieces.end());
  ShapedRun run = std::move(pieces.front());
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    run.glyphs.insert(run.glyphs.end(), pieces[i].glyphs.begin(), pieces[i].glyphs.end());
    run.width += pieces[i].width;
  }
  return run;
}

std::size_t count_missing_chars(const ShapingFace& face, std::string_view text) {
  std::size_t missing = 0;
  for (const TextChar& c : characters(text))
    if (!is_unmeasured(c.cp) && !face.glyph_for(c.cp)) ++missing;
  return missing;
}

ShapedRun shape_or_estimate_run_in_one_face(const FontChain& chain, std::string_view text,
                                            float font_size, bool rtl,
                                            std::span<const FeatureRequest> features) {
  if (text.empty()) {
    ShapedRun run;
    run.font_size = font_size;
    run.rtl = rtl;
    run.face_used = FaceUsed{FaceUsed::Kind::Primary, 0};
    return run;
  }
  if (!chain.primary && chain.fallbacks.empty()) return estimate_run_advances(text, font_size, rtl);

  std::size_t primary_missing = 0;
  if (chain.primary) {
    primary_missing =
        chain.fallbacks.empty() ? 0 : count_missing_chars(*chain.primary->shaping, text);
    if (primary_missing == 0)
      return shape_run(*chain.primary->shaping, text, font_size, rtl, features);
  }
  std::size_t best = 0;
  std::size_t best_missing = std::numeric_limits<std::size_t>::max();
  for (std::size_t i = 0; i < chain.fallbacks.size(); ++i) {
    const std::size_t missing = count_missing_chars(*chain.fallbacks[i].shaping, text);
    if (missing < best_missing) {
      best = i;
      best_missing = missing;
    }
  }
  if (chain.primary && best_missing >= primary_missing)
    return shape_run(*chain.primary->shaping, text, font_size, rtl, features);
  ShapedRun run = shape_run(*chain.fallbacks[best].shaping, text, font_size, rtl, features);
  run.face_used = FaceUsed{FaceUsed::Kind::Fallback, best};
  return run;
}

namespace {

// The faces a run may be set in, in the order they are tried.
struct ChainFace {
  const ShapingFace* face;
  FaceUsed used;
};

struct FaceOrder {
  std::array<ChainFace, 8> inline_faces{};
  std::vector<ChainFace> more;
  std::size_t count = 0;

  explicit FaceOrder(const FontChain& chain) {
    if (chain.primary) add({chain.primary->shaping.get(), FaceUsed{FaceUsed::Kind::Primary, 0}});
    for (std::size_t i = 0; i < chain.fallbacks.size(); ++i)
      add({chain.fallbacks[i].shaping.get(), FaceUsed{FaceUsed::Kind::Fallback, i}});
  }
  void add(ChainFace f) {
    if (f.face == nullptr) return;
    if (count < inline_faces.size())
      inline_faces[count] = f;
    else
      more.push_back(f);
    ++count;
  }
  const ChainFace& operator[](std::size_t i) const {
    return i < inline_faces.size() ? inline_faces[i] : more[i - inline_faces.size()];
  }
};

bool joins_cluster(char32_t c) {
  return is_combining_mark(c) || c == 0x200C || c == 0x200D || c == 0x034F ||
         (c >= 0xFE00 && c <= 0xFE0F);
}

bool face_has(const ShapingFace& face, std::span<const TextChar> chars) {
  for (const TextChar& c : chars)
    if (!face.glyph_for(c.cp) && !needs_no_glyph(c.cp)) return false;
  return true;
}

// face_has over text, without its characters' list: the common question,
// asked of every run shaped.
bool face_has_text(const ShapingFace& face, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    if (!face.glyph_for(d.code_point) && !needs_no_glyph(d.code_point)) return false;
    pos += d.length;
  }
  return true;
}

// A stretch of the text and the face it is set in.
struct Stretch {
  std::uint32_t start, end;
  ChainFace face;
};

void add_stretch(std::vector<Stretch>& out, std::uint32_t start, std::uint32_t end,
                 const ChainFace& face) {
  if (!out.empty() && out.back().end == start && out.back().face.used == face.used) {
    out.back().end = end;
    return;
  }
  out.push_back(Stretch{start, end, face});
}

ChainFace system_chain_face(std::size_t index, SharedFace& held) {
  held = system_face(index);
  return ChainFace{held ? held->shaping.get() : nullptr, FaceUsed{FaceUsed::Kind::System, index}};
}

// A cluster no face of the chain has whole: each character from the face of
// the one before it when that face has it, else from the first face of the
// chain that has it, else from a system face (the whole cluster when that
// face has all of it), else the face before it, which sets glyph 0.
void plan_by_character(const FaceOrder& order, std::span<const TextChar> cluster,
                       std::uint32_t cluster_end, std::vector<Stretch>& out,
                       std::vector<SharedFace>& held) {
  std::optional<ChainFace> current;
  for (std::size_t k = 0; k < cluster.size(); ++k) {
    const TextChar& c = cluster[k];
    const std::uint32_t end = k + 1 < cluster.size() ? cluster[k + 1].offset : cluster_end;
    const auto has = [&](const ChainFace& f) { return f.face && f.face->glyph_for(c.cp); };
    if (needs_no_glyph(c.cp) || (current && has(*current))) {
      add_stretch(out, c.offset, end, current ? *current : order[0]);
      continue;
    }
    std::optional<ChainFace> found;
    for (std::size_t i = 0; i < order.count && !found; ++i)
      if (has(order[i])) found = order[i];
    if (!found) {
      if (const auto index = system_face_for(c.cp)) {
        SharedFace face;
        const ChainFace system = system_chain_face(*index, face);
        if (system.face != nullptr) {
          held.push_back(std::move(face));
          if (face_has(*system.face, cluster)) {
            out.erase(std::remove_if(out.begin(), out.end(),
                                     [&](const Stretch& s) { return s.start >= cluster[0].offset; }),
                      out.end());
            add_stretch(out, cluster[0].offset, cluster_end, system);
            return;
          }
          found = system;
        }
      }
    }
    current = found ? *found : (current ? *current : order[0]);
    add_stretch(out, c.offset, end, *current);
  }
}

// The stretches of one face each, clusters whole wherever one face has them.
void plan_faces(const FaceOrder& order, std::span<const TextChar> chars, std::uint32_t text_size,
                std::vector<SharedFace>& held, std::vector<Stretch>& out) {
  out.clear();
  std::size_t begin = 0;
  while (begin < chars.size()) {
    std::size_t end = begin + 1;
    while (end < chars.size() && joins_cluster(chars[end].cp)) ++end;
    const std::span<const TextChar> cluster = chars.subspan(begin, end - begin);
    const std::uint32_t cluster_end = end < chars.size() ? chars[end].offset : text_size;
    bool placed = false;
    // White space alone goes with the face before it.
    if (!out.empty() && std::all_of(cluster.begin(), cluster.end(),
                                    [](const TextChar& c) { return needs_no_glyph(c.cp); })) {
      add_stretch(out, cluster[0].offset, cluster_end, out.back().face);
      placed = true;
    }
    for (std::size_t i = 0; i < order.count && !placed; ++i) {
      if (face_has(*order[i].face, cluster)) {
        add_stretch(out, cluster[0].offset, cluster_end, order[i]);
        placed = true;
      }
    }
    if (!placed) plan_by_character(order, cluster, cluster_end, out, held);
    begin = end;
  }
}

}  // namespace

ShapedRun shape_or_estimate_run(const FontChain& chain, std::string_view text, float font_size,
                                bool rtl, std::span<const FeatureRequest> features) {
  const FaceOrder order(chain);
  if (text.empty() || order.count == 0)
    return shape_or_estimate_run_in_one_face(chain, text, font_size, rtl, features);
  if (face_has_text(*order[0].face, text)) {
    ShapedRun run = shape_run(*order[0].face, text, font_size, rtl, features);
    run.face_used = order[0].used;
    return run;
  }
  // The characters and the plan are the thread's, reused: shaping the
  // pieces below takes the shaper's scratch, not these.
  thread_local std::vector<TextChar> chars;
  thread_local std::vector<Stretch> plan;
  characters(text, chars);
  std::vector<SharedFace> held;  // the system faces used, alive while shaping
  plan_faces(order, chars, static_cast<std::uint32_t>(text.size()), held, plan);
  if (chars.capacity() > ShapingScratch::kKeptGlyphs) chars = {};
  if (plan.size() == 1) {
    ShapedRun run = shape_run(*plan[0].face.face, text, font_size, rtl, features);
    run.face_used = plan[0].face.used;
    return run;
  }
  ShapedRun run;
  run.font_size = font_size;
  run.rtl = rtl;
  run.face_used = plan[0].face.used;
  run.pieces.reserve(plan.size());
  run.glyphs.reserve(text.size());
  // Requests over the whole run (all that layout makes) hold for each piece.
  const bool whole = std::all_of(features.begin(), features.end(), [](const FeatureRequest& r) {
    return r.start == 0 && r.end == 0xFFFFFFFF;
  });
  for (const Stretch& s : plan) {
    const std::uint32_t length = s.end - s.start;
    const std::string_view piece_text = text.substr(s.start, length);
    const std::size_t first = run.glyphs.size();
    float width = 0;
    if (whole && mark_run_cuts(piece_text).empty()) {
      width = shape_piece_into(*s.face.face, piece_text, font_size, rtl, features, s.start, run);
    } else {
      const ShapedRun piece = shape_run(*s.face.face, piece_text, font_size, rtl,
                                        piece_features(features, s.start, length));
      for (ShapedGlyph g : piece.glyphs) {
        g.cluster += s.start;
        run.glyphs.push_back(g);
      }
      run.width += piece.width;
      width = piece.width;
    }
    run.pieces.push_back(FacePiece{s.start, s.end, static_cast<std::uint32_t>(first),
                                   static_cast<std::uint32_t>(run.glyphs.size() - first), width,
                                   s.face.used});
  }
  if (plan.capacity() > ShapingScratch::kKeptGlyphs) plan = {};
  return run;
}

}  // namespace vmr::typeset
