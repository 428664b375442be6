#pragma once
// The record arguments of the document commands: the render payload and the
// file dialogs' options, read through the command bridge, whose failures
// give "invalid args `KEY` for command `NAME`: ..." and leave nothing behind;
// and the success answer of a command that only succeeds or fails.
#include <expected>
#include <optional>
#include <string>

#include "vmr/app/command_call.hpp"
#include "vmr/app/dialog_options.hpp"
#include "vmr/app/render_payload.hpp"

namespace vmr::app {

// The key `payload`, which must be there.
std::expected<RenderPayload, std::string> read_render_payload_arg(const CommandCall& call);

// The key `options` (or `key`): none when absent or null.
std::expected<std::optional<DialogOptions>, std::string> read_dialog_options_arg(
    const CommandCall& call, std::string_view key = "options");

// Resolves with {"success":...}, or fails the command with the error's text.
void respond_success(const Reply& reply, const std::expected<bool, std::string>& result);

}  // namespace vmr::app
