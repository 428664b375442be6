// vmr_open_document: a project package or a document JSON file opened into
// the session, answered as the session's new document in its value form.
// The document is shared and never changed once handed out, so its text is
// written after the session is released.
#include <optional>
#include <string>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/core/document_value.hpp"
#include "vmr/engine/session_open_save.hpp"
#include "vmr/json/tree_writer.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

struct OpenInputs {
  fs::path path;
  std::optional<fs::path> fonts;
  SessionHandle session;
};

std::expected<std::string, std::string> open_document_job(OpenInputs in) {
  return run_session_job(
      *in.session,
      [&](engine::WorkspaceSession& session) {
        return engine::open_document_in_session(session, in.path, in.fonts);
      },
      [](const engine::SharedDocument& document) -> std::expected<std::string, std::string> {
        auto value = core::document_to_value(*document);
        if (!value) return std::unexpected(value.error().display());
        return json::compact_text(*value);
      });
}

void open_document(Shell& shell, CommandCall& call) {
  auto file = required_arg<json::String>(call, required_key("vmr_open_document", "filePath"));
  if (!file) return call.reply.reject(file.error());
  auto paths = check_paths(*shell.state, {required_path(*file)});
  if (!paths) return call.reply.reject(paths.error());
  fs::path path = std::move(*(*paths)[0]);
  if (!has_metadata(path)) return call.reply.reject("File does not exist: " + path_text(path));
  run_job(call, OpenInputs{std::move(path), fonts_folder(*shell.state), shell.state->session},
          open_document_job);
}

}  // namespace

void add_open_document_command(CommandHandlers& handlers) {
  handlers.set("vmr_open_document", open_document);
}

}  // namespace vmr::app
