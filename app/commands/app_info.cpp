// The program's fixed facts for the about screen and the start-up file the
// page opens first.
#include "maintenance_commands.hpp"
#include "vmr/app/app_context.hpp"
#include "vmr/app/release_info.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {
namespace {

void get_app_info(Shell&, CommandCall& call) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  w.begin_object();
  w.plain_key("version");
  w.string_value(program_version());
  w.plain_key("name");
  w.string_value(kProductName);
  w.plain_key("repoUrl");
  w.string_value(release::repo_url());
  w.end_object();
  call.reply.resolve(std::move(out));
}

// Set once at launch and never changed, so it is read without a lock.
void get_startup_file(Shell& shell, CommandCall& call) {
  const auto& file = shell.state->startup_file;
  call.reply.resolve(file ? answer_string(*file) : answer_null());
}

}  // namespace

void add_app_info_commands(CommandHandlers& h) {
  h.set("vmr_get_app_info", get_app_info);
  h.set("vmr_get_startup_file", get_startup_file);
}

}  // namespace vmr::app
