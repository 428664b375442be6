/*
 * Routes a CommandCall to the handler registered under its index. Before the handler runs, the
 * arguments are brought into the form it expects, and the command's kind decides whether it runs
 * at once or as a spawned task.
 */
#include "vmr/app/dispatcher.hpp"

#include "vmr/base/utf8.hpp"

namespace vmr::app {

void CommandHandlers::set(CommandName name, CommandHandler handler) {
  by_index[name.index] = handler;
}

void CommandHandlers::set_reading_text(CommandName name, CommandHandler handler) {
  set(name, handler);
  // Without this mark the dispatcher parses args_text first, and the handler finds its arguments
  // in call.args.
  reads_args_text[name.index] = true;
}

const CommandHandlers& program_command_handlers() {
  static const CommandHandlers handlers = [] {
    CommandHandlers h;
    add_shell_commands(h);
    return h;
  }();
  return handlers;
}

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

std::string path_text(const std::filesystem::path& path) {
  return utf8::replace_ill_formed(path.native());
}

bool invoke_dispatcher(Shell& shell, const CommandHandlers& handlers, CommandCall call) {
  const auto index = find_command(call.name);
  // False means only that the name is unknown. A call that is rejected below still returns true,
  // because its reply has been used.
  if (!index) return false;
  const CommandHandler handler = handlers.by_index[*index];
  if (!handler) {
    call.reply.reject(fmt::format("Command {} is not available yet", call.name));
    return true;
  }
  if (call.args_text && !handlers.reads_args_text[*index]) {
    auto tree = args_tree(*call.args_text);
    if (!tree) {
      call.reply.reject(std::move(tree.error()));
      return true;
    }
    call.args = std::move(*tree);
    call.args_text.reset();
  }
  if (kHostOperations[*index].kind != CommandKind::kAsync) {
    handler(shell, call);
    return true;
  }
  // Copied before the call is moved into the task, so that a failed outcome can still be answered.
  // The task holds shell by reference, so shell must outlive it.
  Reply reply = call.reply;
  shell.runtime().spawn(
      [&shell, handler, task = std::move(call)]() mutable { handler(shell, task); },
      [reply](std::expected<void, std::string> outcome) {
        if (!outcome) reply.reject(std::move(outcome.error()));
      });
  return true;
}

}  // namespace vmr::app
