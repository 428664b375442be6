// A generated tractate of about 300 pages (main text, two commentaries
// anchored to it, notes) typeset into commentary pages: cold (best of three,
// each on a fresh engine) and again after a one-character edit of one main
// paragraph (every other paragraph a cache hit), with pages per second and
// the peak memory.
// Usage: bench_commentary_pages [MAIN_PARAGRAPHS]   (1,460 when not given)
#include <cstdio>
#include <cstdlib>

#include "tractate_generator.hpp"
#include "typeset_timing.hpp"
#include "vmr/typeset/typeset_document.hpp"

int main(int argc, char** argv) {
  namespace ts = vmr::typeset;
  const std::size_t paragraphs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1460;
  vmr::core::DocumentRoot tractate = vmr::bench::generate_tractate(paragraphs);
  const auto typeset = [&](const ts::TypesetEngine& engine) {
    return ts::typeset_document(engine, tractate);
  };
  auto& main = tractate.sections[0].flows[0].paragraphs;
  const auto times =
      vmr::bench::time_typesetting(ts::read_page_setup(tractate), ts::build_font_store(), typeset,
                                   [&] { main[main.size() / 2].text += "א"; });
  std::size_t diagnostics = 0;
  const auto engine = ts::new_typeset_engine(ts::read_page_setup(tractate));
  const auto pages = typeset(*engine);
  for (const ts::PageLayout& page : pages) diagnostics += page.diagnostics.size();
  std::printf(
      "%zu main paragraphs, %zu pages (%zu diagnostics); cold %.1f ms, %.0f pages/s (cpu %.1f "
      "ms); after one edit %.1f ms, %.0f pages/s; peak memory%s\n",
      paragraphs, times.pages, diagnostics, times.cold * 1e3,
      static_cast<double>(times.pages) / times.cold, times.cold_cpu * 1e3, times.edited * 1e3,
      static_cast<double>(times.pages) / times.edited, vmr::bench::peak_memory().c_str());
  return 0;
}
