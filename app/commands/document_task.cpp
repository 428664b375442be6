/*
 * Gives the document commands their common steps: paths go through the policy, outside files are
 * read under a size limit, and an outcome becomes either an answer or a rejection. Failures travel
 * as plain text, so a job can return one unchanged and answer_job can reject with it. The policy's
 * lock is taken anew for each path, and the file checks describe only the moment of the call.
 */
#include "document_task.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vmr/app/command_answers.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/engine/engine_error.hpp"

namespace vmr::app {

void add_decompress_raw_command(CommandHandlers& handlers);
void add_rename_document_command(CommandHandlers& handlers);
void add_draft_recovery_commands(CommandHandlers& handlers);
void add_import_file_command(CommandHandlers& handlers);
void add_file_dialog_commands(CommandHandlers& handlers);
void add_typeset_document_command(CommandHandlers& handlers);
void add_open_document_command(CommandHandlers& handlers);
void add_save_document_command(CommandHandlers& handlers);
void add_render_document_commands(CommandHandlers& handlers);
void add_run_preflight_command(CommandHandlers& handlers);

std::expected<std::filesystem::path, std::string> ensure_path_allowed(AppState& state,
                                                                      std::string_view text) {
  // The guard lives until the return, so the policy stays locked while the path is checked. A lock
  // that cannot be had is reported in the same way as a refusal.
  auto policy = state.path_policy.lock();
  if (!policy) return std::unexpected(policy.error());
  return check_path(**policy, text);
}

std::expected<AllowedPaths, std::string> check_paths(AppState& state,
                                                     std::initializer_list<PathArg> paths) {
  AllowedPaths allowed(paths.size());
  // The first pass takes required paths, the second optional ones. Given an optional A and then a
  // required B, B is checked first and its refusal wins, yet the results still stand in the order
  // A, B.
  for (const bool required : {true, false}) {
    std::size_t i = 0;
    for (const PathArg& arg : paths) {
      // The position advances before the skip test, so a skipped argument keeps its own empty
      // slot.
      const std::size_t at = i++;
      if (arg.required != required || !arg.text || (!required && arg.text->empty())) continue;
      auto path = ensure_path_allowed(state, *arg.text);
      if (!path) return std::unexpected(std::move(path.error()));
      allowed[at] = std::move(*path);
    }
  }
  return allowed;
}

std::string document_text(const nlohmann::json& document) {
  return document_arg_to_json_text(document);
}

// An optional holding JSON null is not absent; it is converted like any other value.
std::optional<std::string> document_text(const std::optional<nlohmann::json>& document) {
  if (!document) return std::nullopt;
  return document_text(*document);
}

std::optional<std::filesystem::path> fonts_folder(const AppState& state) {
  struct stat st {};
  // The mode is read only after stat has succeeded, so the order of these tests matters.
  if (state.fonts_dir.empty() || ::stat(state.fonts_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::nullopt;
  return state.fonts_dir;
}

// False means any failure of stat, such as a dangling link, not only a missing path.
bool has_metadata(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string file_read_error_text(const base::ReadFileError& error,
                                 const std::filesystem::path& path, std::size_t limit) {
  using Kind = base::ReadFileError::Kind;
  switch (error.kind) {
    case Kind::kNotRegularFile:
      return "Not a regular file: " + path_text(path);
    case Kind::kTooLarge:
      return fmt::format("File is larger than the limit of {} bytes: {}", limit, path_text(path));
    // Only this kind goes on to the error number below; that text is returned without the path.
    case Kind::kSystem:
      break;
  }
  return engine::os_error_detail(error.error_number);
}

std::expected<std::string, std::string> read_outside_file(const std::filesystem::path& path,
                                                          std::size_t limit) {
  auto bytes = base::read_regular_file(path, limit);
  if (!bytes) return std::unexpected(file_read_error_text(bytes.error(), path, limit));
  return std::move(*bytes);
}

// The success text goes out as it is, so a job with a plain string must encode it as JSON first.
void answer_job(const CommandCall& call, std::expected<std::string, std::string> outcome) {
  if (!outcome) return call.reply.reject(std::move(outcome.error()));
  call.reply.resolve(std::move(*outcome));
}

// A new registration function needs its call here; a declaration alone compiles, but its commands
// are never set.
void add_file_commands(CommandHandlers& handlers) {
  add_decompress_raw_command(handlers);
  add_rename_document_command(handlers);
  add_draft_recovery_commands(handlers);
  add_import_file_command(handlers);
  add_file_dialog_commands(handlers);
  add_typeset_document_command(handlers);
  add_open_document_command(handlers);
  add_save_document_command(handlers);
  add_render_document_commands(handlers);
  add_run_preflight_command(handlers);
}

}  // namespace vmr::app
