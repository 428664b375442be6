// The three draft recovery commands over the one snapshot file of the data
// folder. The snapshot is an opaque JSON value stored as compact text with
// its object keys in byte order; every save replaces the file by a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/engine/engine_error.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;


void save_draft_recovery(Shell& shell, CommandCall& call) {
  auto snapshot =
      required_arg<json::JsonValue>(call, required_key("vmr_save_draft_recovery", "snapshot"));
  if (!snapshot) return call.reply.reject(snapshot.error());
  const std::string text = answer_json_value(*snapshot);
  const fs::path path = shell.state->draft_recovery_path;
  auto written = engine::write_file_atomically(path, text);
  if (!written) return call.reply.reject(written.error().display());
  call.reply.resolve(answer_success());
}

void load_draft_recovery(Shell& shell, CommandCall& call) {
  const fs::path path = shell.state->draft_recovery_path;
  // The bound of the message that saved it, so every draft saved reads back.
  auto text = base::read_regular_file(path, kMaxCommandMessageBytes);
  if (!text) {
    using Kind = base::ReadFileError::Kind;
    const base::ReadFileError& error = text.error();
    if (error.kind == Kind::kSystem && error.error_number == ENOENT)
      return call.reply.resolve(answer_null());
    if (error.kind == Kind::kTooLarge)
      return call.reply.reject(fmt::format("Draft recovery file exceeds the {} MiB limit",
                                           kMaxCommandMessageBytes >> 20));
    // A FIFO or a folder in the draft's place is refused at once, unread.
    if (error.kind == Kind::kNotRegularFile)
      return call.reply.reject("Draft recovery file is not a regular file: " + path_text(path));
    return call.reply.reject(file_read_error_text(error, path, kMaxCommandMessageBytes));
  }
  if (!utf8::is_valid(*text))
    return call.reply.reject(std::string("stream did not contain valid UTF-8"));
  auto value = json::parse_value_tree(*text);
  if (!value) return call.reply.reject(value.error().display());
  call.reply.resolve(answer_json_value(*value));
}

void clear_draft_recovery(Shell& shell, CommandCall& call) {
  const fs::path path = shell.state->draft_recovery_path;
  // A removal that fails (a folder in the file's place) is not the page's
  // concern: the draft is gone as far as it can be made to go.
  if (has_metadata(path)) ::unlink(path.c_str());
  call.reply.resolve(answer_success());
}

}  // namespace

void add_draft_recovery_commands(CommandHandlers& handlers) {
  handlers.set("vmr_save_draft_recovery", save_draft_recovery);
  handlers.set("vmr_load_draft_recovery", load_draft_recovery);
  handlers.set("vmr_clear_draft_recovery", clear_draft_recovery);
}

}  // namespace vmr::app
