/*
 * Answers the page's requests from files embedded in the program as Brotli streams.
 * serve_app_asset settles the path, finds the entry in the table, inflates it and adds the
 * headers. An unknown path gives 404 and a stream that can't be inflated gives 500, both with no
 * headers or body.
 */
#include "vmr/app/asset_server.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace vmr::app {

namespace {
// No embedded file comes near this; a corrupt stream cannot inflate past it.
constexpr std::size_t kMaxAssetBytes = 256u << 20;

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = asset.data;
  std::size_t avail_in = asset.size;
  // Starting from "needs more output" enters the loop. A truncated stream ends it with "needs more
  // input", which the test after the loop treats as failure.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t buffer[65536];
    std::uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    result =
        BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // avail_out is the room left over: with 65536 bytes of buffer and 536 left, 65000 are
    // appended.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
    // Checked after the append, so the text can pass the limit by at most one buffer before the
    // loop stops.
    if (out.size() > kMaxAssetBytes) result = BROTLI_DECODER_RESULT_ERROR;
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

const EmbeddedAsset* find_embedded_asset(const AssetTable& table, std::string_view path) {
  // A few dozen entries in the front end's order: a scan is as quick as a search.
  const auto it = std::find_if(table.files.begin(), table.files.end(),
                               [&](const EmbeddedAsset& a) { return a.path == path; });
  // The pointer leads into the table's own storage, so it is good only as long as that storage.
  return it != table.files.end() ? &*it : nullptr;
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The comparison respects case, so "/a.PNG" falls through to the general type. "/a.json" can't
  // be taken for ".js", because only the end of the path counts.
  for (const auto& t : kTypes)
    if (path.ends_with(t.ext)) return t.type;
  return "application/octet-stream";
}

SchemeResponse serve_app_asset(const AssetTable& table, std::string_view request_path) {
  // Rewritten before anything else, so that the lookup, the content type and the policy test below
  // all see the same path.
  if (request_path.empty() || request_path == "/") request_path = "/index.html";
  const EmbeddedAsset* asset = find_embedded_asset(table, request_path);
  if (!asset) return SchemeResponse{404, {}, {}};
  auto body = decompress(*asset);
  if (!body) return SchemeResponse{500, {}, {}};
  SchemeResponse response{
      200, {{"Content-Type", std::string(content_type_for(request_path))}}, std::move(*body)};
  if (request_path == "/index.html" && !table.index_policy.empty())
    response.headers.emplace_back("Content-Security-Policy", std::string(table.index_policy));
  return response;
}

}  // namespace vmr::app
