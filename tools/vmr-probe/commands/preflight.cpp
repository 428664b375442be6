// preflight [--x4] [--assets DIR]
// The document on stdin typeset and judged as a PDF/X-1a export (PDF/X-4
// with --x4) with 3 mm bleed and FOGRA39: the preflight report as JSON.
// --assets is the package's assets folder, whose files the images name.
#include <fmt/format.h>

#include <iostream>

#include "probe.hpp"
#include "read_assets.hpp"
#include "read_document.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/preflight.hpp"
#include "vmr/pdf/preflight_json.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace {

namespace ts = vmr::typeset;

int run_preflight(vmr::probe::Args args) {
  vmr::pdf::PdfDocumentConfig config = vmr::pdf::default_pdf_document_config();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--x4") {
      config.pdfx4 = true;
    } else if (args[i] == "--assets" && i + 1 < args.size()) {
      if (const auto error = vmr::probe::read_assets(std::string(args[++i]), config))
        return vmr::probe::usage_error(*error);
    } else {
      return vmr::probe::usage_error(fmt::format("preflight: unknown argument {}", args[i]));
    }
  }
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  const auto engine = ts::new_typeset_engine(ts::read_page_setup(*document));
  const auto pages = ts::typeset_document(*engine, *document);
  const vmr::pdf::PreflightReport report =
      vmr::pdf::build_preflight_report(*document, pages, engine->font_store, config);
  const auto value = vmr::pdf::preflight_report_to_value(report);
  if (!value) return vmr::probe::write_fault_error(value.error());
  std::cout << vmr::json::compact_text(*value) << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("preflight", "[--x4] [--assets DIR]", run_preflight);
