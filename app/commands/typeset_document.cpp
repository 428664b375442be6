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

// The `since` argument: absent (the answer is written as it always was), or
// null or the revision of the answer the reader holds, when the answer gets
// a revision of its own and the pages the reader holds are null.
struct Since {
  bool present = false;
  std::optional<std::uint64_t> revision;
};

struct TypesetInputs {
  DocumentInputs source;
  SessionHandle session;
  std::shared_ptr<Guarded<AnswerRevisions>> revisions;
  bool with_preflight = true;
  typeset::GlyphForm glyphs = typeset::GlyphForm::kAll;
  Since since;
};

// What the answer is written from, taken under the session's lock.
struct TypesetTaken {
  engine::TypesetOutcome outcome;
  std::optional<core::Ulid> document;
};

// The `glyphs` argument: absent, null or "all" for every glyph, "first" for
// each line's first.
std::expected<typeset::GlyphForm, std::string> read_glyph_form(const CommandCall& call) {
  constexpr std::string_view kGlyphs = optional_key("vmr_typeset_document", "glyphs");
  auto form = optional_arg<json::String>(call, kGlyphs);
  if (!form) return std::unexpected(std::move(form.error()));
  if (!*form || **form == "all") return typeset::GlyphForm::kAll;
  if (**form == "first") return typeset::GlyphForm::kFirst;
  return std::unexpected(invalid_args_text(
      call, kGlyphs, fmt::format("unknown variant `{}`, expected `all` or `first`", **form)));
}

std::expected<Since, std::string> read_since(const CommandCall& call) {
  constexpr std::string_view kSince = optional_key("vmr_typeset_document", "since");
  if (!has_arg(call, kSince)) return Since{};
  auto revision = optional_arg<json::U64>(call, kSince);
  if (!revision) return std::unexpected(std::move(revision.error()));
  return Since{true, *revision};
}

// The digests the answer is written against: none for a revision that is
// not kept, or was an answer for another document.
std::expected<PageDigestList, std::string> digests_since(const TypesetInputs& in,
                                                         const std::optional<core::Ulid>& id) {
  if (!in.since.revision) return nullptr;
  auto held = in.revisions->lock();
  if (!held) return std::unexpected(std::move(held.error()));
  return (*held)->find(*in.since.revision, id);
}

// "success", "pages" and "preflight" in this order, then "revision" when
// `since` was given; inside them every object has its keys in byte order.
std::expected<std::string, std::string> write_answer(const TypesetTaken& taken,
                                                     const TypesetInputs& in) {
  const engine::TypesetOutcome& outcome = taken.outcome;
  std::optional<typeset::AnswerPageDigests> against;
  if (in.since.present) {
    auto since = digests_since(in, taken.document);
    if (!since) return std::unexpected(std::move(since.error()));
    against.emplace();
    if (*since) against->since = **since;
  }
  std::string out;
  json::Writer w(out, json::Layout::kAnswer);
  w.begin_object();
  w.plain_key("success");
  w.bool_value(true);
  w.plain_key("pages");
  static const std::vector<typeset::PageLayout> kNoPages;
  const auto& pages = outcome.pages ? *outcome.pages : kNoPages;
  if (auto s = typeset::write_answer_pages(w, pages, in.glyphs, outcome.answer_texts.get(),
                                           against ? &*against : nullptr);
      !s)
    return std::unexpected(write_fault_text(json::in_member(std::move(s), "pages").error()));
  w.plain_key("preflight");
  if (outcome.preflight) {
    if (auto s = pdf::PreflightReportReader::write(w, *outcome.preflight); !s)
      return std::unexpected(write_fault_text(json::in_member(std::move(s), "preflight").error()));
  } else {
    w.null_value();
  }
  if (against) {
    auto held = in.revisions->lock();
    if (!held) return std::unexpected(std::move(held.error()));
    w.plain_key("revision");
    w.uint_value((*held)->add(taken.document, std::move(against->digests)));
  }
  w.end_object();
  return out;
}

std::expected<std::string, std::string> typeset_document_job(TypesetInputs in) {
  return run_session_job(
      *in.session,
      [&](engine::WorkspaceSession& session) -> engine::EngineResult<TypesetTaken> {
        const engine::DocumentRequest r = in.source.request();
        auto loaded =
            engine::load_document_source(session, r.document_json, r.input_path, r.fonts_dir,
                                         r.assets_from, engine::kTypesetSampleParagraphs);
        if (!loaded) return std::unexpected(std::move(loaded.error()));
        auto outcome =
            engine::typeset_loaded_document(session, std::move(*loaded), in.with_preflight);
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        return TypesetTaken{std::move(*outcome), session.cached_document_id};
      },
      [&](TypesetTaken taken) {
        std::function<void()> hook;
        {
          std::lock_guard lock(hook_mutex);
          hook = answer_hook;
        }
        if (hook) hook();
        return write_answer(taken, in);
      });
}

void typeset_document(Shell& shell, CommandCall& call) {
  auto payload =
      required_arg<TypesetPayloadReader>(call, required_key("vmr_typeset_document", "payload"));
  if (!payload) return call.reply.reject(payload.error());
  auto glyphs = read_glyph_form(call);
  if (!glyphs) return call.reply.reject(glyphs.error());
  auto since = read_since(call);
  if (!since) return call.reply.reject(since.error());
  auto paths = check_paths(
      *shell.state, {optional_path(payload->input_path), optional_path(payload->assets_from)});
  if (!paths) return call.reply.reject(paths.error());
  TypesetInputs inputs{
      {std::move(payload->document), (*paths)[0], (*paths)[1], fonts_folder(*shell.state)},
      shell.state->session,
      shell.state->typeset_revisions,
      payload->with_preflight.value_or(true),
      *glyphs,
      *since};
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
