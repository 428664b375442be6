#pragma once
// Serves the embedded front end under vmr-app://localhost/: decompresses the
// file of the request path, with its content type by extension and, for
// /index.html, the content-security policy. Unknown paths are 404.
#include <string_view>

#include "vmr/app/app_context.hpp"
#include "vmr/app/font_assets.hpp"

namespace vmr::app {

const EmbeddedAsset* find_embedded_asset(const AssetTable& table, std::string_view path);
std::string_view content_type_for(std::string_view path);
SchemeResponse serve_app_asset(const AssetTable& table, std::string_view request_path);

}  // namespace vmr::app
