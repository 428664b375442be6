#include "typeset_document.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/document_payloads.hpp"
#include "vmr/app/typeset_change.hpp"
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
  std::optional<TypesetChange> change;
};

// What the answer is written from, taken under the session's lock: the
// outcome and its revision, or why a change was refused.
struct TypesetTaken {
  engine::TypesetOutcome outcome;
  std::optional<core::Ulid> document;
  std::uint64_t revision = 0;  // 0: none given
  std::optional<std::string> refused;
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

// The `change` argument: absent or null for a request that sends its
// document (or input path) as it always did.
std::expected<std::optional<TypesetChange>, std::string> read_change(const CommandCall& call) {
  return optional_arg<TypesetChangeReader>(call, optional_key("vmr_typeset_document", "change"));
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
  if (auto s = typeset::write_answer_pages(w, pages, in.glyphs, outcome.page_digests.get(),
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
    (*held)->add(taken.revision, taken.document, std::move(against->digests));
    w.plain_key("revision");
    w.uint_value(taken.revision);
  }
  w.end_object();
  return out;
}

// The document of the request: its text or input path as read by the
// service, or the session's document with the change applied. A change
// that does not meet the session's document is refused, not an error of
// the engine.
engine::EngineResult<std::optional<engine::SharedDocument>> request_document(
    engine::WorkspaceSession& session, TypesetInputs& in, std::optional<std::string>& refused) {
  if (!in.change) {
    const engine::DocumentRequest r = in.source.request();
    auto loaded = engine::load_document_source(session, r.document_json, r.input_path, r.fonts_dir,
                                               r.assets_from, engine::kTypesetSampleParagraphs);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return std::optional(std::move(*loaded));
  }
  engine::SharedDocument base;
  {
    auto held = in.revisions->lock();
    if (!held) {
      refused = std::move(held.error());
      return std::nullopt;
    }
    base = (*held)->held(in.change->revision, session.current_document);
  }
  if (!base) {
    refused = std::string(kTypesetChangeMismatch);
    return std::nullopt;
  }
  auto changed = apply_typeset_change(*base, std::move(*in.change));
  if (!changed) {
    refused = std::move(changed.error());
    return std::nullopt;
  }
  engine::refresh_font_context(session, in.source.fonts, in.source.assets, std::nullopt);
  return std::optional(engine::new_shared_document(std::move(*changed)));
}

std::expected<std::string, std::string> typeset_document_job(TypesetInputs in) {
  return run_session_job(
      *in.session,
      [&](engine::WorkspaceSession& session) -> engine::EngineResult<TypesetTaken> {
        TypesetTaken taken;
        auto document = request_document(session, in, taken.refused);
        in.source.document.reset();  // read: the session's document is what is kept
        if (!document) return std::unexpected(std::move(document.error()));
        if (!*document) return taken;
        auto outcome =
            engine::typeset_loaded_document(session, std::move(**document), in.with_preflight);
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        taken.outcome = std::move(*outcome);
        taken.document = session.cached_document_id;
        if (in.since.present) {
          auto held = in.revisions->lock();
          if (!held) {
            taken.refused = std::move(held.error());
            return taken;
          }
          taken.revision = (*held)->next_revision();
          (*held)->hold(taken.revision, session.current_document);
        }
        return taken;
      },
      [&](TypesetTaken taken) -> std::expected<std::string, std::string> {
        if (taken.refused) return std::unexpected(std::move(*taken.refused));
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
  auto change = read_change(call);
  if (!change) return call.reply.reject(change.error());
  auto paths = check_paths(
      *shell.state, {optional_path(payload->input_path), optional_path(payload->assets_from)});
  if (!paths) return call.reply.reject(paths.error());
  TypesetInputs inputs{
      {std::move(payload->document), (*paths)[0], (*paths)[1], fonts_folder(*shell.state)},
      shell.state->session,
      shell.state->typeset_revisions,
      payload->with_preflight.value_or(true),
      *glyphs,
      *since,
      std::move(*change)};
  if (inputs.change && (inputs.source.document || inputs.source.input))
    return call.reply.reject("A typeset change comes without a document or inputPath");
  if (!inputs.change && !inputs.source.document && !inputs.source.input)
    return call.reply.reject("Either document or inputPath must be provided for typesetting");
  call.args_text.reset();  // everything the job needs was read off it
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
