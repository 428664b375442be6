// Every character from a face that has it: the strings of fallback_strings.hpp
// shaped in each built-in face, checked character by character against the
// faces' character maps and, where no face of the chain has a character,
// against the machine's fonts.
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include "fallback_strings.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace vmr::typeset {
namespace {

const FontStore& store() {
  static const FontStore s = build_font_store();
  return s;
}

const ShapingFace* face_of(const FontChain& chain, const FaceUsed& used) {
  switch (used.kind) {
    case FaceUsed::Kind::Primary:
      return chain.primary->shaping.get();
    case FaceUsed::Kind::Fallback:
      return chain.fallbacks.at(used.fallback_index).shaping.get();
    case FaceUsed::Kind::System:
      return system_face(used.fallback_index)->shaping.get();
    case FaceUsed::Kind::Estimated:
      break;
  }
  return nullptr;
}

struct SetCharacter {
  std::size_t offset;
  char32_t cp;
  FaceUsed used;
};

std::vector<SetCharacter> set_characters(const ShapedRun& run, std::string_view text) {
  std::vector<SetCharacter> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    FaceUsed used = run.face_used;
    for (const FacePiece& p : run.pieces)
      if (pos >= p.start && pos < p.end) used = p.face_used;
    out.push_back({pos, d.code_point, used});
    pos += d.length;
  }
  return out;
}

bool is_mark(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool chain_has(const FontChain& chain, char32_t cp) {
  if (chain.primary && chain.primary->shaping->glyph_for(cp)) return true;
  for (const ChainEntry& e : chain.fallbacks)
    if (e.shaping->glyph_for(cp)) return true;
  return false;
}

std::string describe(std::string_view face, std::string_view name, char32_t cp) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
  return std::string(face) + " / " + std::string(name) + " / " + hex;
}

TEST(FallbackByCharacter, EveryCharacterComesFromAFaceThatHasIt) {
  for (const std::string_view face_name : test::kBuiltinFaceNames) {
    const FontChain chain = font_chain_for_family(store(), face_name);
    ASSERT_TRUE(chain.primary.has_value()) << face_name;
    const ShapingFace& primary = *chain.primary->shaping;
    for (const test::FallbackString& s : test::kFallbackStrings) {
      const ShapedRun run = shape_or_estimate_run(chain, s.text, 11, true, {});
      const auto chars = set_characters(run, s.text);
      for (std::size_t i = 0; i < chars.size(); ++i) {
        const SetCharacter& c = chars[i];
        const std::string where = describe(face_name, s.name, c.cp);
        if (c.cp == U' ') continue;
        const ShapingFace* face = face_of(chain, c.used);
        ASSERT_NE(face, nullptr) << where;
        // A character the primary has, with its whole cluster, stays there.
        std::size_t base = i;
        while (base > 0 && is_mark(chars[base].cp)) --base;
        std::size_t end = i + 1;
        while (end < chars.size() && is_mark(chars[end].cp)) ++end;
        bool primary_has_cluster = true;
        for (std::size_t k = base; k < end; ++k)
          primary_has_cluster = primary_has_cluster && primary.glyph_for(chars[k].cp).has_value();
        if (primary_has_cluster) {
          EXPECT_EQ(c.used.kind, FaceUsed::Kind::Primary) << where;
        }
        // A face that sets a character has it, unless no face anywhere does.
        if (!face->glyph_for(c.cp)) {
          EXPECT_TRUE(!chain_has(chain, c.cp) && !system_face_for(c.cp)) << where;
        }
      }
      // Glyph 0 only for a character no face of the chain nor of the machine has.
      for (const ShapedGlyph& g : run.glyphs) {
        if (g.glyph_id != 0) continue;
        EXPECT_FALSE(chain_has(chain, g.ch)) << describe(face_name, s.name, g.ch);
        EXPECT_FALSE(system_face_for(g.ch).has_value()) << describe(face_name, s.name, g.ch);
      }
    }
  }
}

// The cases the table's properties do not pin down: which face, exactly.
TEST(FallbackByCharacter, NamedCasesSetInTheExpectedFace) {
  struct Case {
    std::string_view family;
    std::string_view text;
    std::size_t char_index;    // which character of the text
    std::string_view face;     // the face it is set in
  };
  const std::vector<Case> cases = {
      // The accent moves its letter's cluster; the full stop stays in the body face.
      {"Frank Ruhl Libre", "מוֹדַ֣ע.", 3, "Noto Serif Hebrew"},
      {"Frank Ruhl Libre", "מוֹדַ֣ע.", 7, "Frank Ruhl Libre"},
      {"Frank Ruhl Libre", "מוֹדַ֣ע.", 0, "Frank Ruhl Libre"},
      // Noto Serif Hebrew has the accent but no full stop: only the stop moves.
      {"Noto Serif Hebrew", "מוֹדַ֣ע.", 5, "Noto Serif Hebrew"},
      {"Noto Serif Hebrew", "מוֹדַ֣ע.", 7, "David Libre"},
      {"Noto Serif Hebrew", "מוֹדַע.", 6, "David Libre"},
      // Pointed final kaf keeps its neighbours' face in every built-in face.
      {"Frank Ruhl Libre", "מֶלֶךְ", 4, "Frank Ruhl Libre"},
      {"Frank Ruhl Libre", "לְךָ", 2, "Frank Ruhl Libre"},
      {"Noto Rashi Hebrew", "מֶלֶךְ", 4, "Noto Rashi Hebrew"},
      {"Noto Rashi Hebrew", "רַשִׁ״י", 0, "Noto Rashi Hebrew"},
      {"Noto Rashi Hebrew Bold", "לְךָ", 3, "Noto Rashi Hebrew Bold"},
      {"David Libre", "ךּ", 1, "David Libre"},
      // Latin inside a commentary run goes to the general face, letter by letter.
      {"Noto Rashi Hebrew", "ראה Genesis", 4, "David Libre"},
      {"Noto Rashi Hebrew", "ראה Genesis", 0, "Noto Rashi Hebrew"},
  };
  for (const Case& c : cases) {
    const FontChain chain = font_chain_for_family(store(), c.family);
    const ShapedRun run = shape_or_estimate_run(chain, c.text, 11, true, {});
    const auto chars = set_characters(run, c.text);
    ASSERT_LT(c.char_index, chars.size()) << c.text;
    const FaceUsed used = chars[c.char_index].used;
    std::string face;
    if (used.kind == FaceUsed::Kind::Primary) face = chain.primary->face->name;
    if (used.kind == FaceUsed::Kind::Fallback) face = chain.fallbacks[used.fallback_index].face->name;
    EXPECT_EQ(face, c.face) << c.family << " / " << c.text << " / " << c.char_index;
  }
}

// A character none of the built-in faces has comes from the machine's fonts
// when one of them has it, the same face every time.
TEST(FallbackByCharacter, SystemFacesSetWhatNoBuiltInFaceHas) {
  const FontChain chain = font_chain_for_family(store(), "Frank Ruhl Libre");
  ASSERT_FALSE(chain_has(chain, U'│'));
  const auto index = system_face_for(U'│');
  if (!index) GTEST_SKIP() << "no font of this machine has U+2502";
  EXPECT_EQ(system_face_for(U'│'), index);
  const ShapedRun run = shape_or_estimate_run(chain, "תא│תא", 11, true, {});
  ASSERT_EQ(run.pieces.size(), 3u);
  EXPECT_EQ(run.pieces[1].face_used, (FaceUsed{FaceUsed::Kind::System, *index}));
  for (const ShapedGlyph& g : run.glyphs) EXPECT_NE(g.glyph_id, 0u);
  EXPECT_EQ(find_system_face(system_face(*index)->name), system_face(*index));

  // An unassigned code point is in no face at all: the body face's glyph 0.
  const ShapedRun none = shape_or_estimate_run(chain, "\u0378", 11, true, {});
  EXPECT_EQ(none.face_used.kind, FaceUsed::Kind::Primary);
  ASSERT_EQ(none.glyphs.size(), 1u);
  EXPECT_EQ(none.glyphs[0].glyph_id, 0u);
}

}  // namespace
}  // namespace vmr::typeset
