/*
 * Writes finished font subsets as PDF objects through an ObjectWriter. Each font takes a block of
 * consecutive numbers, so its objects can refer to one another by their offset from the first,
 * whatever order they are written in. The subset must be filled in beforehand, since the program,
 * metrics, widths and Unicode map are all read from it.
 */
#include "font_objects.hpp"

#include <fmt/format.h>

#include "flate_stream.hpp"

namespace vmr::pdf {

std::vector<std::int32_t> write_font_objects(ObjectWriter& writer,
                                             const std::vector<PdfFontResource>& resources,
                                             std::int32_t& next_object, bool compress) {
  std::vector<std::int32_t> type0;
  for (const PdfFontResource& resource : resources) {
    const std::int32_t n = next_object;
    // With `next_object` at 12, the Type0 font is 12, the CID font 13, the descriptor 14, the
    // program 15 and the ToUnicode map 16; the next font starts at 17.
    next_object += 5;
    const SubsetFont& font = resource.subset;
    const std::string_view program(reinterpret_cast<const char*>(font.font_data.data()),
                                   font.font_data.size());
    // Length1 is the size of the program before compression, so it is taken from the bytes and not
    // from the written stream.
    write_data_stream(writer, n + 3, program, compress,
                      Dict().integer("Length1", static_cast<std::int64_t>(program.size())));

    // The metrics were already scaled to thousandths of an em when the subset was made, and go out
    // unchanged.
    writer.object(n + 2, Dict()
                             .name("Type", "FontDescriptor")
                             .name("FontName", font.base_font)
                             .integer("Flags", 4)
                             .raw("FontBBox", real_array(font.bbox))
                             .real("ItalicAngle", font.italic_angle)
                             .real("Ascent", font.ascent)
                             .real("Descent", font.descent)
                             .real("CapHeight", font.cap_height)
                             .integer("StemV", 80)
                             .reference("FontFile2", n + 3)
                             .str());

    // The W array lists widths consecutively from CID 0, and the identity map takes a CID as a
    // glyph id, so `widths[i]` must belong to glyph i of the subset.
    writer.object(n + 1, Dict()
                             .name("Type", "Font")
                             .name("Subtype", "CIDFontType2")
                             .name("BaseFont", font.base_font)
                             .raw("CIDSystemInfo",
                                  "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>")
                             .reference("FontDescriptor", n + 2)
                             .integer("DW", 1000)
                             .raw("W", fmt::format("[0 {}]", real_array(font.widths)))
                             .name("CIDToGIDMap", "Identity")
                             .str());

    // Cluster texts are passed beside the single characters and replace them for the same glyph.
    write_data_stream(writer, n + 4, write_to_unicode_cmap(font.to_unicode, resource.cluster_text), compress);

    writer.object(n, Dict()
                         .name("Type", "Font")
                         .name("Subtype", "Type0")
                         .name("BaseFont", font.base_font)
                         .name("Encoding", "Identity-H")
                         .raw("DescendantFonts", fmt::format("[{} 0 R]", n + 1))
                         .reference("ToUnicode", n + 4)
                         .str());
    type0.push_back(n);
  }
  return type0;
}

}  // namespace vmr::pdf
