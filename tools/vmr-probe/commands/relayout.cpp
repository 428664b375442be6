// relayout A.json B.json: lays out every paragraph of document A, then of
// document B, through one engine's paragraph cache (each document's page
// setup installed first, each paragraph at the width of the page's printable
// area) and prints the cache's hits, misses and discarded entries for B.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "probe.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/pages/page_area.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace {

// A document file larger than this is refused rather than read.
constexpr std::uintmax_t kMaxDocumentBytes = 256u << 20;

struct Counts {
  std::uint64_t hits, misses, discarded;
};

Counts counts(const vmr::typeset::TypesetEngine& engine) {
  const auto c = engine.cache_counts();
  return Counts{c.hits, c.misses, c.discarded};
}

void lay_out(vmr::typeset::TypesetEngine& engine, const vmr::core::DocumentRoot& document) {
  namespace ts = vmr::typeset;
  ts::set_page_setup(engine, ts::read_page_setup(document));
  const float width = ts::page_content_area(engine.page_setup(), false).width;
  std::vector<ts::ParagraphWorkItem> items;
  for (std::size_t s = 0; s < document.sections.size(); ++s) {
    for (const vmr::core::Flow& flow : document.sections[s].flows) {
      for (std::size_t p = 0; p < flow.paragraphs.size(); ++p) {
        items.push_back(ts::ParagraphWorkItem{&flow.paragraphs[p], s, p, width, flow.id});
      }
    }
  }
  ts::layout_paragraphs_cached(engine, document, items);
}

int run_relayout(vmr::probe::Args args) {
  if (args.size() != 2) return vmr::probe::usage_error("relayout takes A.json B.json");
  std::vector<vmr::core::DocumentRoot> documents;
  for (const std::string_view arg : args) {
    const std::filesystem::path path(arg);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) return vmr::probe::usage_error("cannot read " + path.string());
    if (size > kMaxDocumentBytes)
      return vmr::probe::usage_error(path.string() + " is larger than 256 MiB");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto document = vmr::core::read_document_text<vmr::core::DocumentRootReader>(text);
    if (!document) return vmr::probe::service_error(document.error().display());
    documents.push_back(std::move(*document));
  }
  const auto engine = vmr::typeset::new_typeset_engine(vmr::typeset::PageSetup{});
  lay_out(*engine, documents[0]);
  const Counts before = counts(*engine);
  lay_out(*engine, documents[1]);
  const Counts after = counts(*engine);
  std::cout << "hits " << after.hits - before.hits << " misses " << after.misses - before.misses
            << " discarded " << after.discarded - before.discarded << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("relayout", "A.json B.json", run_relayout);
