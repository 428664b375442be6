#include "typeset_document.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/document_payloads.hpp"
#include "vmr/pdf/preflight_json.hpp"
#include "vmr/typeset/records/page_answer.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

std::mutex hook_mutex;
std::function<void()> answer_hook;

struct TypesetInputs {
  DocumentInputs source;
  SessionHandle session;
  bool with_preflight = true;
  typeset::GlyphForm glyphs = typeset::GlyphForm::kAll;
};

// The `glyphs` argument: absent, null or "all" for every glyph, "first" for
// each line's first.
std::expected<typeset::GlyphForm, std::string> read_glyph_form(const CommandCall& call) {
  auto form = optional_arg<json::String>(call, "glyphs");
  if (!form) return std::unexpected(std::move(form.error()));
  if (!*form || **form == "all") return typeset::GlyphForm::kAll;
  if (**form == "first") return typeset::GlyphForm::kFirst;
  return std::unexpected(invalid_args_text(
      call, "glyphs", fmt::format("unknown variant `{}`, expected `all` or `first`", **form)));
}

// "success", "pages" and "preflight" in this order; inside them every object
// has its keys in byte order.
std::expected<std::string, std::string> write_answer(const engine::TypesetOutcome& outcome,
                                                     typeset::GlyphForm glyphs) {
  std::string out;
  json::Writer w(out, json::Layout::kAnswer);
  w.begin_object();
  w.plain_key("success");
  w.bool_value(true);
  w.plain_key("pages");
  static const std::vector<typeset::PageLayout> kNoPages;
  const auto& pages = outcome.pages ? *outcome.pages : kNoPages;
  if (auto s = typeset::write_answer_pages(w, pages, glyphs, outcome.answer_texts.get());
      !s)
    return std::unexpected(write_fault_text(json::in_member(std::move(s), "pages").error()));
  w.plain_key("preflight");
  if (outcome.preflight) {
    if (auto s = pdf::PreflightReportReader::write(w, *outcome.preflight); !s)
      return std::unexpected(write_fault_text(json::in_member(std::move(s), "preflight").error()));
  } else {
    w.null_value();
  }
  w.end_object();
  return out;
}

std::expected<std::string, std::string> typeset_document_job(TypesetInputs in) {
  return run_session_job(
      *in.session,
      [&](engine::WorkspaceSession& session) -> engine::EngineResult<engine::TypesetOutcome> {
        const engine::DocumentRequest r = in.source.request();
        auto loaded =
            engine::load_document_source(session, r.document_json, r.input_path, r.fonts_dir,
                                         r.assets_from, engine::kTypesetSampleParagraphs);
        if (!loaded) return std::unexpected(std::move(loaded.error()));
        return engine::typeset_loaded_document(session, std::move(*loaded), in.with_preflight);
      },
      [&](engine::TypesetOutcome outcome) {
        std::function<void()> hook;
        {
          std::lock_guard lock(hook_mutex);
          hook = answer_hook;
        }
        if (hook) hook();
        return write_answer(outcome, in.glyphs);
      });
}

void typeset_document(Shell& shell, CommandCall& call) {
  auto payload = required_arg<TypesetPayloadReader>(call, "payload");
  if (!payload) return call.reply.reject(payload.error());
  auto glyphs = read_glyph_form(call);
  if (!glyphs) return call.reply.reject(glyphs.error());
  auto paths = check_paths(
      *shell.state, {optional_path(payload->input_path), optional_path(payload->assets_from)});
  if (!paths) return call.reply.reject(paths.error());
  TypesetInputs inputs{
      {std::move(payload->document), (*paths)[0], (*paths)[1], fonts_folder(*shell.state)},
      shell.state->session,
      payload->with_preflight.value_or(true),
      *glyphs};
  if (!inputs.source.document && !inputs.source.input)
    return call.reply.reject("Either document or inputPath must be provided for typesetting");
  run_job(call, std::move(inputs), typeset_document_job);
}

}  // namespace

void set_typeset_answer_hook(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  answer_hook = std::move(hook);
}

void add_typeset_document_command(CommandHandlers& handlers) {
  handlers.set_reading_text("vmr_typeset_document", typeset_document);
}

}  // namespace vmr::app
