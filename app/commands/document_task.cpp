#include "document_task.hpp"

#include <sys/stat.h>

#include "vmr/app/dispatcher.hpp"

namespace vmr::app {

void add_decompress_raw_command(CommandHandlers& handlers);
void add_rename_document_command(CommandHandlers& handlers);
void add_draft_recovery_commands(CommandHandlers& handlers);

std::expected<std::filesystem::path, std::string> ensure_path_allowed(AppState& state,
                                                                      std::string_view text) {
  auto policy = state.path_policy.lock();
  if (!policy) return std::unexpected(policy.error());
  return check_path(**policy, text);
}

bool has_metadata(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void answer_job(const CommandCall& call, std::expected<std::string, std::string> outcome) {
  if (!outcome) return call.reply.reject(std::move(outcome.error()));
  call.reply.resolve(std::move(*outcome));
}

void add_file_commands(CommandHandlers& handlers) {
  add_decompress_raw_command(handlers);
  add_rename_document_command(handlers);
  add_draft_recovery_commands(handlers);
}

}  // namespace vmr::app
