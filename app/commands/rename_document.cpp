// vmr_rename_document_file: a plain rename of a document file. The outcome
// of the rename is always an answer; only bad arguments and refused paths
// fail the invoke. A target that appears after the target test is never
// replaced: distinct paths are renamed with RENAME_NOREPLACE.
#include "rename_document.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "document_task.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/path_text_reader.hpp"
#include "vmr/engine/engine_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

// The rename's outcome: the new path, or the reason it was not renamed.
struct RenameOutcome {
  bool success = false;
  std::string error;
  fs::path file_path;
};

const json::RecordDescriptor<RenameOutcome>& renamed_descriptor() {
  using R = RenameOutcome;
  static const json::RecordDescriptor<R> d("struct RenameOutcome",
                                           {
                                               json::required<&R::file_path, PathText>("filePath"),
                                               json::required<&R::success>("success"),
                                           });
  return d;
}

const json::RecordDescriptor<RenameOutcome>& not_renamed_descriptor() {
  using R = RenameOutcome;
  static const json::RecordDescriptor<R> d("struct RenameOutcome",
                                           {
                                               json::required<&R::error>("error"),
                                               json::required<&R::success>("success"),
                                           });
  return d;
}

std::string failed(std::string_view error) {
  return answer_record_or<json::RecordOf<RenameOutcome, &not_renamed_descriptor>>(
      {false, std::string(error), {}}, "{}");
}

void rename_document_file(Shell& shell, CommandCall& call) {
  const auto payload =
      required_arg<json::JsonValue>(call, required_key("vmr_rename_document_file", "payload"));
  if (!payload) return call.reply.reject(payload.error());
  const auto text_key = [&](const char* key) -> const nlohmann::json* {
    if (!payload->is_object()) return nullptr;
    const auto it = payload->find(key);
    return it != payload->end() && it->is_string() ? &*it : nullptr;
  };
  const auto* old_text = text_key("oldPath");
  if (!old_text) return call.reply.reject("Missing oldPath");
  const auto* new_text = text_key("newPath");
  if (!new_text) return call.reply.reject("Missing newPath");
  auto paths = check_paths(*shell.state, {required_path(old_text->get_ref<const std::string&>()),
                                          required_path(new_text->get_ref<const std::string&>())});
  if (!paths) return call.reply.reject(paths.error());
  call.reply.resolve(rename_document_file_job(*(*paths)[0], *(*paths)[1]));
}

}  // namespace

std::string rename_document_file_job(const fs::path& old_path, const fs::path& new_path,
                                     const std::function<void()>& before_rename) {
  if (!has_metadata(old_path)) return failed("Source file does not exist");
  const bool same = path_key(old_path) == path_key(new_path);
  if (!same && has_metadata(new_path)) return failed("TARGET_EXISTS");
  if (before_rename) before_rename();
  int rc = -1;
  if (!same) {
    rc = ::renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EEXIST) return failed("TARGET_EXISTS");
  }
  // Equal paths, and file systems that do not know the flag, take the plain
  // rename.
  if (same || (rc != 0 && errno == EINVAL)) rc = ::rename(old_path.c_str(), new_path.c_str());
  if (rc != 0) return failed(engine::os_error_detail(errno));
  return answer_record_or<json::RecordOf<RenameOutcome, &renamed_descriptor>>(
      {true, {}, new_path}, "{}");
}

void add_rename_document_command(CommandHandlers& handlers) {
  handlers.set("vmr_rename_document_file", rename_document_file);
}

}  // namespace vmr::app
