// How full the generated tractate's commentary pages are: the page count,
// the tallest blank inside a commentary column (above its first line or
// between two lines; at its foot only while its flow goes on on a later
// page), and the emptiest main-text column but on the section's last page.
// Usage: bench_commentary_page_fill [MAIN_PARAGRAPHS [DOCUMENT_OUT.json]]
//   (200 when not given; the tractate is also written out as a document
//   when a path is given, for render-pdf)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tractate_generator.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/flow_roles.hpp"
#include "vmr/typeset/typeset_document.hpp"

int main(int argc, char** argv) {
  namespace ts = vmr::typeset;
  const std::size_t paragraphs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const vmr::core::DocumentRoot tractate = vmr::bench::generate_tractate(paragraphs);
  if (argc > 2) {
    std::string out;
    if (!vmr::core::write_document_json(out, tractate)) return 1;
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
      return 1;
  }
  const auto engine = ts::new_typeset_engine(ts::read_page_setup(tractate));
  const std::vector<ts::PageLayout> pages = ts::typeset_document(*engine, tractate);

  // The last page on which each flow has a line.
  std::map<std::string, std::size_t> last_page;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const ts::FrameLayout& f : pages[p].frames) {
      std::string base = f.flow_id;
      if (base.ends_with("_expansion")) base.resize(base.size() - 10);
      if (!f.lines.empty()) last_page[base] = p;
    }
  }
  float inner_blank = 0, foot_blank = 0, emptiest_main = 0;
  std::size_t inner_page = 0, foot_page = 0, main_page = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const ts::FrameLayout& f : pages[p].frames) {
      if (vmr::core::names_notes(f.flow_id) || f.flow_id.ends_with("_expansion")) continue;
      float bottom = 0;
      for (const ts::LineLayout& line : f.lines) {
        if (line.is_drop_cap) continue;
        const float gap = line.baseline_y - line.height - bottom;
        if (f.flow_id != "gemara" && gap > inner_blank) {
          inner_blank = gap;
          inner_page = p + 1;
        }
        bottom = std::max(bottom, line.baseline_y);
      }
      if (f.flow_id == "gemara") {
        const float empty = f.rect.height > 0 ? 1.0f - bottom / f.rect.height : 0.0f;
        if (p + 1 < pages.size() && p < last_page["gemara"] && empty > emptiest_main) {
          emptiest_main = empty;
          main_page = p + 1;
        }
      } else if (p < last_page[f.flow_id] && f.rect.height - bottom > foot_blank) {
        foot_blank = f.rect.height - bottom;
        foot_page = p + 1;
      }
    }
  }
  std::printf(
      "%zu main paragraphs, %zu pages; largest blank inside a commentary column %.0f pt (page "
      "%zu), at the foot of one that goes on %.0f pt (page %zu); emptiest main column but the "
      "last %.0f%% (page %zu)\n",
      paragraphs, pages.size(), inner_blank, inner_page, foot_blank, foot_page,
      emptiest_main * 100, main_page);
  return 0;
}
