// vmr-probe export --pdf OUT [--options JSON] | --html OUT | --preflight
//                  [--standard TEXT] [--no-bleed]  [--assets-from FILE] < document
// Runs the session's export operations on the document on stdin (a document
// root, an older one or the front end's own form), as the render and
// preflight commands do: --pdf and --html write OUT atomically and print the
// number of bytes; --preflight prints the report as JSON. --options is the
// render request's options record; --standard and --no-bleed are the
// preflight request's standard and bleed switch.
#include <fmt/format.h>

#include <iostream>
#include <optional>
#include <string>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/engine/export_operations.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/pdf/preflight_json.hpp"

namespace {

namespace engine = vmr::engine;

enum class Kind { Pdf, Html, Preflight };

int run_export(vmr::probe::Args args) {
  std::optional<Kind> kind;
  std::optional<std::string> out;
  std::optional<std::string> standard;
  std::optional<std::string> assets_from;
  bool bleed = true;
  vmr::engine::RenderPdfOptions request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if ((args[i] == "--pdf" || args[i] == "--html") && has_value && !kind) {
      kind = args[i] == "--pdf" ? Kind::Pdf : Kind::Html;
      out = std::string(args[++i]);
    } else if (args[i] == "--preflight" && !kind) {
      kind = Kind::Preflight;
    } else if (args[i] == "--options" && has_value) {
      auto tree = vmr::json::parse_value_tree(args[++i]);
      if (!tree) return vmr::probe::usage_error("--options: " + tree.error().display());
      auto options = vmr::engine::read_render_pdf_options(std::move(*tree));
      if (!options) return vmr::probe::usage_error("--options: " + options.error().display());
      request = options->value_or(vmr::engine::RenderPdfOptions{});
    } else if (args[i] == "--standard" && has_value) {
      standard = std::string(args[++i]);
    } else if (args[i] == "--no-bleed") {
      bleed = false;
    } else if (args[i] == "--assets-from" && has_value) {
      assets_from = std::string(args[++i]);
    } else {
      return vmr::probe::usage_error(fmt::format("export: unexpected argument {}", args[i]));
    }
  }
  if (!kind) return vmr::probe::usage_error("export takes --pdf OUT, --html OUT or --preflight");

  std::string text = vmr::probe::read_stdin();
  // One run: the session, with the document and its pages, is left to the
  // process's exit instead of being freed piece by piece (a static keeps it
  // reachable, not leaked).
  [[maybe_unused]] static engine::WorkspaceSession* left_to_exit = nullptr;
  left_to_exit = new engine::WorkspaceSession(engine::new_workspace_session());
  engine::WorkspaceSession& session = *left_to_exit;
  engine::DocumentRequest source;
  source.document_json = text;
  source.release_after_read = &text;
  if (assets_from) source.assets_from = *assets_from;

  if (*kind == Kind::Preflight) {
    const auto report =
        engine::run_session_preflight(session, source, engine::preflight_options(bleed, standard));
    if (!report) return vmr::probe::service_error(report.error().display());
    const auto value = vmr::pdf::preflight_report_to_value(*report);
    if (!value) return vmr::probe::write_fault_error(value.error());
    std::cout << vmr::json::compact_text(*value) << '\n';
    return 0;
  }
  const auto written =
      *kind == Kind::Pdf
          ? engine::render_pdf_to_file(session, source, *out, engine::pdf_export_options(request))
          : engine::render_html_to_file(session, source, *out);
  if (!written) return vmr::probe::service_error(written.error().display());
  std::cout << fmt::format("{} bytes\n", *written);
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("export",
                  "--pdf OUT [--options JSON] | --html OUT | --preflight [--standard TEXT] "
                  "[--no-bleed]  [--assets-from FILE] < document",
                  run_export);
