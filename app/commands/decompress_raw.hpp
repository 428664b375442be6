#pragma once
// The work of vmr_decompress_raw: trim Unicode white space, decode strict
// Base64, inflate raw DEFLATE up to 64 MiB, encode the result as Base64.
#include <expected>
#include <string>
#include <string_view>

namespace vmr::app {

std::expected<std::string, std::string> decompress_raw_job(std::string_view data_base64);

}  // namespace vmr::app
