// The program's fixed facts for the about screen and the start-up file the
// page opens first.
#include "maintenance_commands.hpp"
#include "vmr/app/app_context.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/app/release_info.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {
namespace {

// The program's facts as the about screen reads them.
struct AppInfo {
  std::string version;
  std::string name;
  std::string repo_url;
};

const json::RecordDescriptor<AppInfo>& app_info_descriptor() {
  static const json::RecordDescriptor<AppInfo> d("struct AppInfo",
                                                 {
                                                     json::required<&AppInfo::version>("version"),
                                                     json::required<&AppInfo::name>("name"),
                                                     json::required<&AppInfo::repo_url>("repoUrl"),
                                                 });
  return d;
}

void get_app_info(Shell&, CommandCall& call) {
  const AppInfo info{std::string(program_version()), std::string(kProductName),
                     std::string(release::repo_url())};
  call.reply.resolve(answer_record_or<json::RecordOf<AppInfo, &app_info_descriptor>>(info, "{}"));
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
