#include "vmr/app/payload_args.hpp"

#include "vmr/json/command_answers.hpp"

namespace vmr::app {

std::expected<json::RenderPayload, std::string> read_render_payload_arg(const CommandCall& call) {
  return required_arg<json::RenderPayloadReader>(call, "payload");
}

std::expected<std::optional<json::DialogOptions>, std::string> read_dialog_options_arg(
    const CommandCall& call, std::string_view key) {
  return optional_arg<json::DialogOptionsReader>(call, key);
}

void respond_success(const Reply& reply, const std::expected<bool, std::string>& result) {
  if (!result) return reply.reject(result.error());
  reply.resolve(json::write_success_body(*result));
}

}  // namespace vmr::app
