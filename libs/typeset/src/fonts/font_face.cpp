/*
 * Wraps font bytes in a HarfBuzz font and bundles it with a name and metrics as a shared face.
 */
#include <hb.h>

#include <climits>

#include "vmr/typeset/fonts/font_face.hpp"

namespace vmr::typeset {

std::shared_ptr<const ShapingFace> ShapingFace::create(const FontBytes& bytes) {
  // HarfBuzz takes the length as an unsigned int, so larger data is refused instead of cut short.
  if (!bytes || bytes->empty() || bytes->size() > UINT_MAX) return nullptr;
  // The blob holds its own reference, so the face outlives no bytes.
  auto* holder = new FontBytes(bytes);
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()),
                                   static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                   holder, [](void* p) { delete static_cast<FontBytes*>(p); });
  hb_face_t* face = hb_face_create(blob, 0);
  // The face keeps its own reference to the blob, so ours can go; the font does the same with the
  // face below.
  hb_blob_destroy(blob);
  // HarfBuzz gives an empty face, not null, for unusable data; having no glyphs reveals it.
  if (hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    return nullptr;
  }
  std::shared_ptr<ShapingFace> out(new ShapingFace());
  out->upem_ = hb_face_get_upem(face);
  out->font_ = hb_font_create(face);
  hb_face_destroy(face);
  hb_font_make_immutable(out->font_);
  return out;
}

ShapingFace::~ShapingFace() {
  if (font_ != nullptr) hb_font_destroy(font_);
}

std::optional<std::uint32_t> ShapingFace::glyph_for(char32_t cp) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font_, cp, &glyph)) return std::nullopt;
  return glyph;
}

SharedFace make_font_face(std::string name, const FaceMetrics& metrics,
                          std::vector<std::uint8_t> bytes) {
  auto face = std::make_shared<FontFace>();
  face->name = std::move(name);
  face->metrics = metrics;
  face->data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // May be null when the bytes cannot be shaped; the face is returned all the same.
  face->shaping = ShapingFace::create(face->data);
  return face;
}

}  // namespace vmr::typeset
