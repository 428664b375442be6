#pragma once
// What every document command task shares: the dispatcher has already moved
// the call onto a task of the runtime, so the task reads its arguments, tests
// its paths against the policy in the command's order and runs its one job;
// a job that throws is answered by the runtime's join-failure text.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vmr/app/command_call.hpp"
#include "vmr/app/dispatcher.hpp"

namespace vmr::app {

// The policy's normalised form of `text`, or its refusal.
std::expected<std::filesystem::path, std::string> ensure_path_allowed(AppState& state,
                                                                      std::string_view text);

// Whether the path's metadata can be read, links followed.
bool has_metadata(const std::filesystem::path& path);

// The whole file's bytes, or the system's error text.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Answers the job's JSON text, or rejects the invoke with its error text.
void answer_job(const CommandCall& call, std::expected<std::string, std::string> outcome);

void add_file_commands(CommandHandlers& handlers);

}  // namespace vmr::app
