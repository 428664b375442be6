// typeset [--pages-json] [--html] [--fonts DIR]
// The document on stdin typeset into pages, its page setup read from its own
// settings: one summary line per page (index, frames, lines, diagnostics),
// or the pages as JSON exactly as the typeset answer's "pages" member writes
// them (every glyph), or the paginated HTML at the first page's size.
// --fonts registers the user fonts of a folder first, as the session does.
#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/pages/paginated_html.hpp"
#include "vmr/typeset/records/page_answer.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace {

namespace ts = vmr::typeset;

int run_typeset(vmr::probe::Args args) {
  bool pages_json = false;
  bool html = false;
  std::optional<std::filesystem::path> fonts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--pages-json") {
      pages_json = true;
    } else if (args[i] == "--html") {
      html = true;
    } else if (args[i] == "--fonts" && i + 1 < args.size()) {
      fonts = std::filesystem::path(args[++i]);
    } else {
      return vmr::probe::usage_error(fmt::format("typeset: unknown argument {}", args[i]));
    }
  }
  if (pages_json && html) return vmr::probe::usage_error("typeset takes --pages-json or --html");
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  ts::FontStore store = ts::build_font_store();
  if (fonts) {
    for (const ts::FontRegistration& r : ts::register_fonts(store, *fonts)) {
      if (!std::holds_alternative<ts::FontAnalysis>(r.outcome))
        std::cerr << "vmr-probe: font not registered: " << r.path.string() << '\n';
    }
  }
  ts::TypesetEngine engine(ts::read_page_setup(*document), std::move(store));
  engine.set_keeps_layouts(false);  // one run: nothing reads the cache again
  const auto pages = ts::typeset_document(engine, *document);
  if (html) {
    std::cout << ts::render_paginated_html(pages);
    return 0;
  }
  if (pages_json) {
    std::string out;
    vmr::json::Writer w(out, vmr::json::Layout::kAnswer);
    if (auto s = ts::write_answer_pages(w, pages); !s) return vmr::probe::write_fault_error(s.error());
    std::cout << out << '\n';
    return 0;
  }
  for (const ts::PageLayout& page : pages) {
    std::size_t lines = 0;
    for (const ts::FrameLayout& frame : page.frames) lines += frame.lines.size();
    std::cout << fmt::format("page {} frames {} lines {} diagnostics {}{}\n", page.page_index,
                             page.frames.size(), lines, page.diagnostics.size(),
                             page.is_blank ? " blank" : "");
  }
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("typeset", "[--pages-json] [--html] [--fonts DIR]", run_typeset);
