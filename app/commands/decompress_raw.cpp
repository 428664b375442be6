// vmr_decompress_raw: Base64 of raw DEFLATE data in, Base64 of the inflated
// bytes out. Nothing is kept and no file is touched.
#include "decompress_raw.hpp"
#include "base64.hpp"
#include "document_task.hpp"
#include "raw_inflate.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/base/white_space.hpp"

namespace vmr::app {

std::expected<std::string, std::string> decompress_raw_job(std::string_view data_base64) {
  auto compressed = base64_decode(utf8::trim_white_space(data_base64));
  if (!compressed) return std::unexpected(std::move(compressed.error()));
  auto inflated = inflate_raw(*compressed);
  if (!inflated) return std::unexpected(std::move(inflated.error()));
  return base64_encode(*inflated);
}

namespace {

void decompress_raw(Shell&, CommandCall& call) {
  auto data = required_arg<json::String>(call, required_key("vmr_decompress_raw", "dataBase64"));
  if (!data) return call.reply.reject(data.error());
  auto answer = decompress_raw_job(*data);
  if (!answer) return call.reply.reject(std::move(answer.error()));
  call.reply.resolve(answer_string(*answer));
}

}  // namespace

void add_decompress_raw_command(CommandHandlers& handlers) {
  handlers.set("vmr_decompress_raw", decompress_raw);
}

}  // namespace vmr::app
