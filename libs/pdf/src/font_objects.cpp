#include "font_objects.hpp"

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "flate_stream.hpp"

namespace vmr::pdf {

std::vector<std::int32_t> write_font_objects(ObjectWriter& writer,
                                             const std::vector<PdfFontResource>& resources,
                                             std::int32_t& next_object, bool compress) {
  const auto program_of = [](const SubsetFont& font) {
    return std::string_view(reinterpret_cast<const char*>(font.font_data.data()),
                            font.font_data.size());
  };
  // The font programs and ToUnicode maps are made (and deflated) side by
  // side, then written in order.
  std::vector<std::string> programs(compress ? resources.size() : 0);
  std::vector<std::string> maps(resources.size());
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(std::size_t{0}, 2 * resources.size(), [&](std::size_t k) {
      const PdfFontResource& resource = resources[k / 2];
      if (k % 2 == 0) {
        if (compress) programs[k / 2] = deflate_zlib(program_of(resource.subset));
        return;
      }
      std::string map = write_to_unicode_cmap(resource.subset.to_unicode, resource.cluster_text);
      maps[k / 2] = compress ? deflate_zlib(map) : std::move(map);
    });
  });
  std::vector<std::int32_t> type0;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const PdfFontResource& resource = resources[i];
    const std::int32_t n = next_object;
    next_object += 5;
    const SubsetFont& font = resource.subset;
    const std::string_view program = program_of(font);
    write_stream_payload(writer, n + 3, compress ? std::string_view(programs[i]) : program,
                         compress,
                         Dict().integer("Length1", static_cast<std::int64_t>(program.size())));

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

    write_stream_payload(writer, n + 4, maps[i], compress);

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
