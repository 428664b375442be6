// vmr_render_pdf and vmr_render_html: the document typeset and written to a
// file through an atomic write, answered with the path written. Both read
// the same payload; only the PDF uses its options.
#include <optional>
#include <string>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/payload_args.hpp"
#include "vmr/engine/export_operations.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

// Holds by value what the job needs, since the handler gives it away to `run_job`. `render` fills
// it by position, so the order of the members matters.
struct RenderInputs {
  fs::path output;
  DocumentInputs source;
  SessionHandle session;
  std::optional<engine::PdfExportOptions> pdf;  // none: HTML
};

std::expected<std::string, std::string> render_job(RenderInputs in) {
  // No separate writing step is passed here, unlike in the preflight and save jobs: the answer is
  // just the output path, so it is made inside the session work.
  return run_session_job(
      *in.session, [&](engine::WorkspaceSession& session) -> engine::EngineResult<std::string> {
        const engine::DocumentRequest request = in.source.releasing_request();
        auto written = in.pdf ? engine::render_pdf_to_file(session, request, in.output, *in.pdf)
                              : engine::render_html_to_file(session, request, in.output);
        if (!written) return std::unexpected(std::move(written.error()));
        return answer_string(path_text(in.output));
      });
}

void render(Shell& shell, CommandCall& call, bool pdf) {
  auto payload = read_render_payload_arg(call);
  if (!payload) return call.reply.reject(payload.error());
  // A missing and an empty path get the same text, and both are turned away before the paths are
  // checked.
  if (!payload->output_path || payload->output_path->empty())
    return call.reply.reject("outputPath must be provided");
  // The results keep the order of this list: 0 is the output, 1 the input, 2 the assets. Only the
  // required one is dereferenced below; the other two stay optional.
  auto paths = check_paths(
      *shell.state, {required_path(*payload->output_path), optional_path(payload->input_path),
                     optional_path(payload->assets_from)});
  if (!paths) return call.reply.reject(paths.error());
  // The inner braces of `source` are left out, so the four values after the output path fill it in
  // order: document, input, assets, fonts. A member added to `DocumentInputs` would shift the
  // values that follow.
  RenderInputs inputs{std::move(*(*paths)[0]),
                      document_text(payload->document),
                      (*paths)[1],
                      (*paths)[2],
                      fonts_folder(*shell.state),
                      shell.state->session,
                      std::nullopt};
  // A PDF request without options still gets a value, built from default options, because an empty
  // `pdf` would make the job write HTML.
  if (pdf)
    inputs.pdf = engine::pdf_export_options(payload->options.value_or(engine::RenderPdfOptions{}));
  run_job(call, std::move(inputs), render_job);
}

void render_pdf(Shell& shell, CommandCall& call) {
  render(shell, call, true);
}
void render_html(Shell& shell, CommandCall& call) {
  render(shell, call, false);
}

}  // namespace

void add_render_document_commands(CommandHandlers& handlers) {
  handlers.set("vmr_render_pdf", render_pdf);
  handlers.set("vmr_render_html", render_html);
}

}  // namespace vmr::app
