#pragma once
// What every document command task shares. The dispatcher has already moved
// the call onto a task of the runtime; the task reads its arguments, tests
// its paths against the policy in the command's order, prepares the
// document text and the fonts folder, and hands one job its owned inputs.
// Tasks run on the runtime's own pool threads, so the job runs on the
// task's thread: no worker waits on another, and a job that throws leaves
// through the runtime, which answers its join-failure text
// ("task N panicked with message \"...\"").
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/app/command_answers.hpp"
#include "vmr/app/command_call.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/base/guarded.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/engine/export_operations.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

// The policy's normalised form of `text`, or its refusal.
std::expected<std::filesystem::path, std::string> ensure_path_allowed(AppState& state,
                                                                      std::string_view text);

// One path argument of a command. A required path is always checked, the
// empty text too; an optional one only when present and not empty (an empty
// one counts as absent).
struct PathArg {
  std::optional<std::string_view> text;
  bool required = false;
};
inline PathArg required_path(std::string_view text) {
  return {text, true};
}
inline PathArg optional_path(const std::optional<std::string>& text) {
  if (!text) return {};
  return {std::string_view(*text), false};
}

// The allowed paths in the order the arguments were given, none for an
// absent optional one; or the first refusal. Required paths are checked
// before optional ones, each group in the order given.
using AllowedPaths = std::vector<std::optional<std::filesystem::path>>;
std::expected<AllowedPaths, std::string> check_paths(AppState& state,
                                                     std::initializer_list<PathArg> paths);

// A `document` argument as the job reads it: a string's own text, any other
// value as compact JSON with sorted keys. None stays none.
std::optional<std::string> document_text(const std::optional<nlohmann::json>& document);
std::string document_text(const nlohmann::json& document);

// The request's document and where its fonts and assets are, as a job of
// the typeset, render and preflight commands owns them.
struct DocumentInputs {
  std::optional<std::string> document;  // its JSON text
  std::optional<std::filesystem::path> input;
  std::optional<std::filesystem::path> assets;
  std::optional<std::filesystem::path> fonts;
  // A view of these inputs, valid while they are.
  engine::DocumentRequest request() const {
    engine::DocumentRequest r{std::nullopt, input, fonts, assets};
    if (document) r.document_json = *document;
    return r;
  }
  // The same for an export, which empties the text once it has read it.
  engine::DocumentRequest releasing_request() {
    engine::DocumentRequest r = request();
    if (document) r.release_after_read = &*document;
    return r;
  }
};

// The user fonts folder when it is a folder at this moment (links
// followed); none when it is missing, not a folder or cannot be examined.
std::optional<std::filesystem::path> fonts_folder(const AppState& state);

// Whether the path's metadata can be read, links followed.
bool has_metadata(const std::filesystem::path& path);

// The text of a refused or failed read: "Not a regular file: " or "File is
// larger than the limit of N bytes: " and the path, else the system's text.
std::string file_read_error_text(const base::ReadFileError& error,
                                 const std::filesystem::path& path, std::size_t limit);

// The bytes of a regular file of at most `limit` bytes, or the error's text.
std::expected<std::string, std::string> read_outside_file(const std::filesystem::path& path,
                                                          std::size_t limit);

// Answers the job's JSON text, or rejects the invoke with its error text.
void answer_job(const CommandCall& call, std::expected<std::string, std::string> outcome);

// Runs the command's one job on the inputs moved into it and answers the
// invoke with its outcome: the answer's JSON text or an error text.
template <class Inputs, class Job>
void run_job(const CommandCall& call, Inputs inputs, Job&& job) {
  answer_job(call, std::forward<Job>(job)(std::move(inputs)));
}

// The body of a job that uses the session, run under the session's lock
// from its first step to the end of its answer. A poisoned lock ends the
// job with "WorkspaceSession lock poisoned"; the body's error (an engine
// error) becomes its display text unchanged. A body that throws poisons
// the lock for good and leaves through the runtime.
template <class Session, class Body>
std::expected<std::string, std::string> run_session_job(Guarded<Session>& session, Body&& body) {
  auto held = session.lock();
  if (!held) return std::unexpected(std::move(held.error()));
  auto answer = std::forward<Body>(body)(**held);
  if (!answer) return std::unexpected(answer.error().display());
  return std::string(std::move(*answer));
}

// The second form, for an answer too large to write while the session
// waits: under the lock the body takes what the answer needs (values that
// stay as they are once handed out, such as the session's shared pages);
// the lock is released; then `write` makes the answer's text on the task's
// thread, while the next job of the session may already run.
template <class Session, class Body, class Write>
std::expected<std::string, std::string> run_session_job(Guarded<Session>& session, Body&& body,
                                                        Write&& write) {
  using Taken = typename std::invoke_result_t<Body, Session&>::value_type;
  std::optional<Taken> taken;
  {
    auto held = session.lock();
    if (!held) return std::unexpected(std::move(held.error()));
    auto result = std::forward<Body>(body)(**held);
    if (!result) return std::unexpected(result.error().display());
    taken.emplace(std::move(*result));
  }
  return std::forward<Write>(write)(std::move(*taken));
}

void add_file_commands(CommandHandlers& handlers);

}  // namespace vmr::app
