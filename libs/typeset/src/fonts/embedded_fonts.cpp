/*
 * Builds six font files into the program and finds them by face name. The assembler places each
 * file in read-only data between a start and an end symbol, embedded_fonts pairs those symbols
 * with face names, and builtin_font_bytes searches that table. A new font needs a line in the
 * symbol list, an entry in the table and a larger array size.
 */
#include "fonts/embedded_fonts.hpp"

#include "vmr/typeset/fonts/builtin_fonts.hpp"

#include <array>

// The font files are assembled straight into read-only data: no generated
// source, no compile time spent on byte arrays. VMR_FONTS_DIR comes from the
// build, which also makes this file depend on the fonts.
#define VMR_EMBED_FONT(symbol, file)                              \
  __asm__(                                                        \
      ".pushsection .rodata.vmr_fonts,\"a\",@progbits\n"          \
      ".balign 16\n"                                              \
      ".globl " #symbol "\n.hidden " #symbol "\n" #symbol         \
      ":\n"                                                       \
      ".incbin \"" VMR_FONTS_DIR "/" file                         \
      "\"\n"                                                      \
      ".globl " #symbol "_end\n.hidden " #symbol "_end\n" #symbol \
      "_end:\n"                                                   \
      ".byte 0\n"                                                 \
      ".popsection\n");                                           \
  extern "C" const std::uint8_t symbol[];                         \
  extern "C" const std::uint8_t symbol##_end[]

// Each line defines two symbols, the name given and the same name with _end. The zero byte the
// macro adds lies after the end symbol, so it is not part of the font's bytes.
VMR_EMBED_FONT(vmr_font_frank_ruhl_libre, "FrankRuhlLibre-Regular.ttf");
VMR_EMBED_FONT(vmr_font_frank_ruhl_libre_bold, "FrankRuhlLibre-Bold.ttf");
VMR_EMBED_FONT(vmr_font_noto_rashi_hebrew, "NotoRashiHebrew-Regular.ttf");
VMR_EMBED_FONT(vmr_font_noto_rashi_hebrew_bold, "NotoRashiHebrew-Bold.ttf");
VMR_EMBED_FONT(vmr_font_noto_serif_hebrew, "NotoSerifHebrew-Regular.ttf");
VMR_EMBED_FONT(vmr_font_david_libre, "DavidLibre-Regular.ttf");

namespace vmr::typeset {
namespace {

// Both pointers must come from the same font; their distance is the file's length, with nothing
// copied.
std::span<const std::uint8_t> between(const std::uint8_t* begin, const std::uint8_t* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::span<const EmbeddedFont> embedded_fonts() {
  // Built on the first call and kept for the whole run, so the returned span stays valid. The
  // spans inside point straight at the embedded data.
  static const std::array<EmbeddedFont, 6> kFonts{{
      {"Frank Ruhl Libre", between(vmr_font_frank_ruhl_libre, vmr_font_frank_ruhl_libre_end)},
      {"Frank Ruhl Libre Bold",
       between(vmr_font_frank_ruhl_libre_bold, vmr_font_frank_ruhl_libre_bold_end)},
      {"Noto Rashi Hebrew", between(vmr_font_noto_rashi_hebrew, vmr_font_noto_rashi_hebrew_end)},
      {"Noto Rashi Hebrew Bold",
       between(vmr_font_noto_rashi_hebrew_bold, vmr_font_noto_rashi_hebrew_bold_end)},
      {"Noto Serif Hebrew", between(vmr_font_noto_serif_hebrew, vmr_font_noto_serif_hebrew_end)},
      {"David Libre", between(vmr_font_david_libre, vmr_font_david_libre_end)},
  }};
  return kFonts;
}

}  // namespace vmr::typeset

namespace vmr::typeset {

// The name must match exactly, including case and the "Bold" ending. An unknown name gives an
// empty span, not an error.
std::span<const std::uint8_t> builtin_font_bytes(std::string_view face_name) {
  for (const EmbeddedFont& font : embedded_fonts())
    if (font.face_name == face_name) return font.bytes;
  return {};
}

}  // namespace vmr::typeset
