// vmr_run_preflight: the prepress report of the document's pages. A failure
// of the service is answered as data, {"success":false,"error":...}; only a
// poisoned session and bad arguments fail the command.
#include <optional>
#include <string>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/document_payloads.hpp"
#include "vmr/engine/export_operations.hpp"
#include "vmr/pdf/preflight_json.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

struct PreflightInputs {
  DocumentInputs source;
  SessionHandle session;
  engine::PreflightOptions options;
};

using PreflightOutcome = engine::EngineResult<pdf::PreflightReport>;

// "success" first, then "report" or "error"; the report's keys in byte order.
std::expected<std::string, std::string> write_answer(const PreflightOutcome& outcome) {
  std::string out;
  json::Writer w(out, json::Layout::kAnswer);
  w.begin_object();
  w.plain_key("success");
  w.bool_value(outcome.has_value());
  // The flag above and this branch read the same outcome, so `success` true comes with a report
  // and false with an error text.
  if (outcome) {
    w.plain_key("report");
    // A report that cannot be written fails the command itself: the half-written `out` is dropped
    // and not answered as `success` false.
    if (auto s = pdf::PreflightReportReader::write(w, *outcome); !s)
      return std::unexpected(write_fault_text(json::in_member(std::move(s), "report").error()));
  } else {
    w.plain_key("error");
    w.string_value(outcome.error().display());
  }
  w.end_object();
  return out;
}

std::expected<std::string, std::string> run_preflight_job(PreflightInputs in) {
  return run_session_job(
      *in.session,
      [&](engine::WorkspaceSession& session) -> engine::EngineResult<PreflightOutcome> {
        // The outcome is returned whole, as the value of the outer result. A failed preflight
        // therefore still counts as a finished session step and reaches `write_answer`; unwrapping
        // it here would turn that failure into a rejection of the command.
        return engine::run_session_preflight(session, in.source.releasing_request(), in.options);
      },
      [](const PreflightOutcome& outcome) { return write_answer(outcome); });
}

void run_preflight(Shell& shell, CommandCall& call) {
  auto payload =
      required_arg<PreflightPayloadReader>(call, required_key("vmr_run_preflight", "payload"));
  if (!payload) return call.reply.reject(payload.error());
  auto paths = check_paths(
      *shell.state, {optional_path(payload->input_path), optional_path(payload->assets_from)});
  if (!paths) return call.reply.reject(paths.error());
  // The view borrows the payload's string, so it must not be used after `payload` is gone. Without
  // a standard it stays empty, which is distinct from an empty text.
  std::optional<std::string_view> standard;
  if (payload->standard) standard = *payload->standard;
  // Bleed counts as wanted unless the payload says otherwise: a missing `bleed` gives true, and
  // only an explicit false turns it off.
  run_job(call,
          PreflightInputs{{document_text(payload->document), (*paths)[0], (*paths)[1],
                           fonts_folder(*shell.state)},
                          shell.state->session,
                          engine::preflight_options(payload->bleed.value_or(true), standard)},
          run_preflight_job);
}

}  // namespace

void add_run_preflight_command(CommandHandlers& handlers) {
  handlers.set("vmr_run_preflight", run_preflight);
}

}  // namespace vmr::app
