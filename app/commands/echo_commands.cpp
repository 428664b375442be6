// The commands whose whole host side is an acknowledgement: the heading
// commands and the page's generic command answer their argument back, and
// the outside opener, which hands on only web and mail addresses.
#include "maintenance_commands.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/base/white_space.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {
namespace {

// {KEY: the argument as read, "success": true}, the keys in byte order
// (each KEY sorts before "success"), the argument's own keys too.
struct EchoAnswer {
  nlohmann::json value;
  bool success = true;
};

template <const char* kKey>
const json::RecordDescriptor<EchoAnswer>& echo_answer_descriptor() {
  static const json::RecordDescriptor<EchoAnswer> d(
      "struct EchoAnswer", {json::required<&EchoAnswer::value>(kKey),
                            json::required<&EchoAnswer::success>("success")});
  return d;
}

template <const char* kKey>
std::string echo_answer(nlohmann::json value) {
  static_assert(std::string_view(kKey) < "success");
  return answer_record_or<json::RecordOf<EchoAnswer, &echo_answer_descriptor<kKey>>>(
      {std::move(value)}, "{}");
}

template <const char* kKey>
void echo_required(Shell&, CommandCall& call) {
  auto value = required_arg<json::JsonValue>(call, kKey);
  if (!value) return call.reply.reject(value.error());
  call.reply.resolve(echo_answer<kKey>(std::move(*value)));
}

constexpr char kCmd[] = "cmd";
constexpr char kConfig[] = "config";
constexpr char kPayload[] = "payload";
// The keys as the argument table holds them for the commands set below.
static_assert(required_key("vmr_send_command", kCmd) == kCmd);
static_assert(required_key("vmr_configure_heading_numbering", kConfig) == kConfig);
static_assert(required_key("vmr_delete_heading", kPayload) == kPayload);
static_assert(required_key("vmr_insert_heading", kPayload) == kPayload);
static_assert(required_key("vmr_reorder_heading", kPayload) == kPayload);
static_assert(optional_key("vmr_recalculate_heading_numbers", kPayload) == kPayload);

void recalculate_heading_numbers(Shell&, CommandCall& call) {
  auto payload = optional_arg<json::JsonValue>(call, kPayload);
  if (!payload) return call.reply.reject(payload.error());
  call.reply.resolve(echo_answer<kPayload>(payload->value_or(nullptr)));
}

// The schemes that the desktop's browser or mail program take; compared
// exactly, so a scheme in capitals is refused too.
constexpr std::string_view kExternalPrefixes[] = {"https://", "http://", "mailto:"};

void open_external(Shell& shell, CommandCall& call) {
  auto url = required_arg<json::String>(call, required_key("vmr_open_external", "url"));
  if (!url) return call.reply.reject(url.error());
  const std::string_view trimmed = utf8::trim_white_space(*url);
  bool allowed = false;
  for (const auto prefix : kExternalPrefixes) allowed |= trimmed.starts_with(prefix);
  if (!allowed) return call.reply.reject("Blocked unsupported external URL scheme");
  if (!shell.opener) return call.reply.reject("no opener for outside addresses");
  const auto opened = shell.opener->open_url(trimmed);
  if (!opened) return call.reply.reject(opened.error());
  call.reply.resolve(answer_null());
}

}  // namespace

void add_echo_commands(CommandHandlers& h) {
  h.set("vmr_send_command", echo_required<kCmd>);
  h.set("vmr_configure_heading_numbering", echo_required<kConfig>);
  h.set("vmr_delete_heading", echo_required<kPayload>);
  h.set("vmr_insert_heading", echo_required<kPayload>);
  h.set("vmr_reorder_heading", echo_required<kPayload>);
  h.set("vmr_recalculate_heading_numbers", recalculate_heading_numbers);
  h.set("vmr_open_external", open_external);
}

}  // namespace vmr::app
