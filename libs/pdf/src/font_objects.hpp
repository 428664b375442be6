#pragma once
// The five objects that embed one font as a composite font: Type0 with
// Identity-H over a CIDFontType2 whose CIDs are the subset's glyph ids, its
// descriptor, the FontFile2 program and the ToUnicode map.
#include <cstdint>
#include <vector>

#include "glyph_pass.hpp"
#include "vmr/pdf/object_writer.hpp"

namespace vmr::pdf {

// Takes five numbers per font from `next_object`; returns each font's Type0
// object number, in resource order.
std::vector<std::int32_t> write_font_objects(ObjectWriter& writer,
                                             const std::vector<PdfFontResource>& resources,
                                             std::int32_t& next_object, bool compress);

}  // namespace vmr::pdf
