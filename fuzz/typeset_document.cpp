// The typeset entry on any document text: a document that reads is typeset
// into pages without a crash, its pages numbered without a gap, and typesetting
// it again on the same engine (through the paragraph cache) gives pages of the
// same shape. Documents are bounded in size so that each input stays quick.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vmr/core/document_root_read.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/page_setup.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace {

// A few paragraphs of a few hundred words: enough for sections, columns,
// footnotes and odd-page starts, small enough for thousands of runs.
constexpr std::size_t kMaxDocumentBytes = 16 * 1024;

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ts = vmr::typeset;
  static const ts::FontStore fonts = ts::build_font_store();
  if (size > kMaxDocumentBytes) return 0;
  const auto document =
      vmr::core::parse_document_root(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  const ts::TypesetEngine engine(ts::read_page_setup(*document), fonts);
  const auto pages = ts::typeset_document(engine, *document);
  require(!pages.empty());
  for (std::size_t i = 0; i < pages.size(); ++i) require(pages[i].page_index == i);
  const auto again = ts::typeset_document(engine, *document);
  require(again.size() == pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& a = pages[i].frames;
    const auto& b = again[i].frames;
    require(a.size() == b.size());
    for (std::size_t f = 0; f < a.size(); ++f) require(a[f].lines.size() == b[f].lines.size());
  }
  return 0;
}
