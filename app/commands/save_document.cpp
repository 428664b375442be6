// vmr_save_document: the front end's document written as a project package
// at the chosen path, answered {"success":true,"filePath":...}. With
// `createNew` the package is only created where nothing exists: a new
// document never replaces another project of the same title, and the page
// learns of it by the rejection "TARGET_EXISTS".
#include <optional>
#include <string>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/document_payloads.hpp"
#include "vmr/engine/session_open_save.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTargetExists = "TARGET_EXISTS";

// `success` is true in each answer built here, because failures leave as rejections and not as
// records.
struct SaveDocumentResult {
  bool success = true;
  std::string file_path;
};

const json::RecordDescriptor<SaveDocumentResult>& save_document_result_descriptor() {
  using R = SaveDocumentResult;
  // Built on the first call and shared by later ones, so the reference handed out stays valid.
  static const json::RecordDescriptor<R> d("struct SaveDocumentResult",
                                           {
                                               json::required<&R::success>("success"),
                                               json::required<&R::file_path>("filePath"),
                                           });
  return d;
}
using SaveDocumentResultReader =
    json::RecordOf<SaveDocumentResult, &save_document_result_descriptor>;

// `document` is the package's content as text. The job owns it, as it owns both folders and the
// target path.
struct SaveInputs {
  std::string document;
  fs::path target;
  std::optional<fs::path> assets;
  std::optional<fs::path> fonts;
  SessionHandle session;
  engine::SaveTarget mode = engine::SaveTarget::kReplace;
};

std::expected<std::string, std::string> save_document_job(SaveInputs in) {
  return run_session_job(
      *in.session,
      [&](engine::WorkspaceSession& session) {
        // `in.target` is read again when the answer is written, so it must not be moved from in
        // this step.
        return engine::save_session_package(session, in.document, in.target, in.fonts, in.assets,
                                            in.mode);
      },
      [&](engine::SaveOutcome outcome) -> std::expected<std::string, std::string> {
        // A taken target comes back from the engine as an ordinary outcome, not as an error, and
        // becomes a rejection only here. For example, `createNew` true on a path that already
        // exists ends in this branch, and no record is written.
        if (outcome == engine::SaveOutcome::kTargetExists)
          return std::unexpected(std::string(kTargetExists));
        return answer_record<SaveDocumentResultReader>({true, path_text(in.target)});
      });
}

void save_document(Shell& shell, CommandCall& call) {
  auto payload =
      required_arg<SaveDocumentPayloadReader>(call, required_key("vmr_save_document", "payload"));
  if (!payload) return call.reply.reject(payload.error());
  // Has to be read before `args_text` is reset below, as does the payload. The outer result tells
  // whether the argument could be read, the inner optional whether it was given.
  auto create_new = optional_arg<json::Bool>(call, optional_key("vmr_save_document", "createNew"));
  if (!create_new) return call.reply.reject(create_new.error());
  auto paths = check_paths(
      *shell.state, {required_path(payload->file_path), optional_path(payload->assets_from)});
  if (!paths) return call.reply.reject(paths.error());
  // Dropped only after the last argument has been read and the paths have passed. From here on,
  // nothing may read an argument from `call`.
  call.args_text.reset();  // the document travels on in the payload alone
  // The text and the target path are moved into the job, so `payload` and the first path are spent
  // after this. A `createNew` that is false or has no value selects replacing.
  run_job(call,
          SaveInputs{std::move(payload->document), std::move(*(*paths)[0]), (*paths)[1],
                     fonts_folder(*shell.state), shell.state->session,
                     create_new->value_or(false) ? engine::SaveTarget::kCreateNew
                                                 : engine::SaveTarget::kReplace},
          save_document_job);
}

}  // namespace

void add_save_document_command(CommandHandlers& handlers) {
  // Registered with `set_reading_text`, as `vmr_typeset_document` is; both handlers release
  // `args_text` themselves once their arguments are read.
  handlers.set_reading_text("vmr_save_document", save_document);
}

}  // namespace vmr::app
