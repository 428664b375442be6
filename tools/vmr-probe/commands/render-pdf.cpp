// render-pdf [--x4] [--no-compress] [--options JSON] [--date RFC3339]
//            [--assets DIR] OUT.pdf
// The document on stdin typeset into pages and written as PDF/X-1a (PDF/X-4
// with --x4). --options is the export's options record (format,
// colorProfile, bleed, cropMarks, registrationMarks; each optional) read
// as the export operation reads it; the title and author come from the
// document's metadata. --date fixes the creation and modification dates
// (else now), --assets is the
// package's assets folder, whose files the images and ornaments name.
// --x4 wins over the options' format.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "probe.hpp"
#include "read_assets.hpp"
#include "read_document.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/engine/export_operations.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace {

namespace fs = std::filesystem;
namespace ts = vmr::typeset;

// The render payload's options record, as the export operation reads it.
std::optional<std::string> read_options(std::string_view text,
                                        vmr::engine::PdfExportOptions& options) {
  auto tree = vmr::json::parse_value_tree(text);
  if (!tree) return "--options: " + tree.error().display();
  const auto read = vmr::engine::read_render_pdf_options(std::move(*tree));
  if (!read) return "--options: " + read.error().display();
  options = vmr::engine::pdf_export_options(read->value_or(vmr::engine::RenderPdfOptions{}));
  return std::nullopt;
}

int run_render_pdf(vmr::probe::Args args) {
  vmr::engine::PdfExportOptions options = vmr::engine::pdf_export_options({});
  vmr::pdf::PdfDocumentConfig assets;
  std::optional<std::string> out;
  std::optional<std::string> date;
  bool x4 = false;
  bool compress = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--x4") {
      x4 = true;
    } else if (args[i] == "--no-compress") {
      compress = false;
    } else if (args[i] == "--options" && i + 1 < args.size()) {
      if (const auto error = read_options(args[++i], options))
        return vmr::probe::usage_error(*error);
    } else if (args[i] == "--date" && i + 1 < args.size()) {
      date = std::string(args[++i]);
    } else if (args[i] == "--assets" && i + 1 < args.size()) {
      if (const auto error = vmr::probe::read_assets(fs::path(std::string(args[++i])), assets))
        return vmr::probe::usage_error(*error);
    } else if (!args[i].starts_with("--") && !out) {
      out = std::string(args[i]);
    } else {
      return vmr::probe::usage_error(fmt::format("render-pdf: unknown argument {}", args[i]));
    }
  }
  if (!out) return vmr::probe::usage_error("render-pdf takes OUT.pdf");
  options.pdfx4 = options.pdfx4 || x4;
  auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  const auto engine = ts::new_typeset_engine(ts::read_page_setup(*document));
  engine->set_keeps_layouts(false);  // one run: nothing reads the cache again

  vmr::engine::VmrManifest manifest = vmr::engine::manifest_for_document(*document);
  if (date) manifest.created_at = manifest.modified_at = *date;
  vmr::pdf::PdfDocumentConfig config =
      vmr::engine::pdf_export_config(*document, manifest, nullptr, options);
  config.image_assets = std::move(assets.image_assets);
  config.ornament_assets = std::move(assets.ornament_assets);
  config.compress_streams = compress;
  // The pages go to the writer in batches as they are typeset, and the file
  // to its temporary name beside OUT as it is made.
  auto file = vmr::engine::AtomicFileWriter::open(fs::path(*out));
  if (!file) return vmr::probe::service_error(file.error().display());
  vmr::engine::PdfFileOutput output(*file);
  auto writer = vmr::pdf::PdfStreamWriter::open(config, engine->font_store(), output);
  if (!writer) return vmr::probe::service_error(writer.error().display());
  std::size_t page_count = 0;
  std::optional<vmr::pdf::PdfWriteError> failure;
  // A write that fails stops the typesetting: the sink throws this, and the
  // run ends with the writer's error instead of typesetting the rest of the
  // book for nothing.
  struct WriteFailed {};
  // The writer builds a batch's pages side by side, so a window's few
  // pages would leave most cores idle: they are handed over in batches of
  // at least kWriterBatch (the bytes do not depend on the batches).
  constexpr std::size_t kWriterBatch = 32;
  std::vector<ts::PageLayout> gathered;
  auto hand_over = [&] {
    if (gathered.empty()) return;
    auto added = writer->add_pages(std::move(gathered));
    gathered.clear();
    if (!added) {
      failure = added.error();
      throw WriteFailed{};
    }
  };
  try {
    ts::typeset_document_streamed(*engine, *document, [&](std::vector<ts::PageLayout>&& pages) {
      page_count += pages.size();
      if (gathered.empty()) {
        gathered = std::move(pages);
      } else {
        std::move(pages.begin(), pages.end(), std::back_inserter(gathered));
      }
      if (gathered.size() >= kWriterBatch) hand_over();
    }, ts::StreamCaller::OutsideThePool);  // this is the program's main thread
    hand_over();
  } catch (const WriteFailed&) {
  }
  std::expected<std::uint64_t, vmr::pdf::PdfWriteError> size =
      failure ? std::unexpected(*failure) : writer->finish();
  // One run ends here: the document is left to the process's exit instead of
  // being freed string by string (a static keeps it reachable, not leaked).
  [[maybe_unused]] static const vmr::core::DocumentRoot* left_to_exit = nullptr;
  left_to_exit = new vmr::core::DocumentRoot(std::move(*document));
  if (!size) return vmr::probe::service_error(size.error().display());
  if (const auto written = file->commit(); !written)
    return vmr::probe::service_error(written.error().display());
  std::cout << fmt::format("{} pages, {} bytes\n", page_count, *size);
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("render-pdf",
                  "[--x4] [--no-compress] [--options JSON] [--date RFC3339] [--assets DIR] OUT.pdf",
                  run_render_pdf);
