#pragma once
// Routes each call of the page to its command. Inline commands and
// synchronous handlers answer before the dispatcher returns; asynchronous
// tasks run on the shell's task runtime and answer when they end. A command
// whose body has not landed yet is rejected with
// "Command NAME is not available yet".
#include <array>

#include "vmr/app/command_call.hpp"
#include "vmr/app/command_table.hpp"
#include "vmr/app/shell.hpp"

namespace vmr::app {

using CommandHandler = void (*)(Shell& shell, CommandCall& call);

// One handler per entry of kHostOperations (events have none).
// Commands that read their arguments off the text they came in (see
// ArgsText) are set with `set_reading_text`; every other one gets them as a
// tree, built by the dispatcher.
// The name a handler is set under: one that is no command of
// kHostOperations (an event's included) does not compile, in any build.
struct CommandName {
  std::size_t index;
  consteval CommandName(const char* name) : index(command_index(name)) {}  // NOLINT: literals

 private:
  static consteval std::size_t command_index(std::string_view name) {
    for (std::size_t i = 0; i < kHostOperations.size(); ++i)
      if (kHostOperations[i].kind != CommandKind::kEvent && kHostOperations[i].name == name)
        return i;
    throw "no command of this name in kHostOperations";
  }
};

struct CommandHandlers {
  std::array<CommandHandler, kHostOperations.size()> by_index{};
  std::array<bool, kHostOperations.size()> reads_args_text{};
  void set(CommandName name, CommandHandler handler);
  void set_reading_text(CommandName name, CommandHandler handler);
};

// The shell's own commands: the inline ones, the system font list and the
// path check of the offline update inspection.
void add_shell_commands(CommandHandlers& handlers);
const CommandHandlers& program_command_handlers();

// False for a name that is no command: the call is left unanswered and the
// shell rejects it with "Command NAME not found".
bool invoke_dispatcher(Shell& shell, const CommandHandlers& handlers, CommandCall call);
std::string command_not_found_text(std::string_view name);

// A path as answer text: bytes that are no valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace vmr::app
