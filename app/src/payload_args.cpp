/*
 * Reads typed arguments out of a command call and answers with a success body, so that several
 * commands can share the same steps.
 */
#include "vmr/app/payload_args.hpp"

#include "vmr/app/command_answers.hpp"

namespace vmr::app {

std::expected<RenderPayload, std::string> read_render_payload_arg(const CommandCall& call) {
  constexpr std::string_view kPayload = required_key("vmr_render_pdf", "payload");
  // One reader serves both render commands, so the build stops if their key names ever differ.
  static_assert(kPayload == required_key("vmr_render_html", "payload"));
  return required_arg<RenderPayloadReader>(call, kPayload);
}

std::expected<std::optional<DialogOptions>, std::string> read_dialog_options_arg(
    const CommandCall& call, std::string_view key) {
  return optional_arg<DialogOptionsReader>(call, key);
}

// A result holding false still resolves, with false in the body; only an error rejects.
void respond_success(const Reply& reply, const std::expected<bool, std::string>& result) {
  if (!result) return reply.reject(result.error());
  reply.resolve(write_success_body(*result));
}

}  // namespace vmr::app
