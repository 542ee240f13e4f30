// How the shell answers the web view's requests for its own pages from the embedded files: the
// request path becomes an asset key, a missing key falls back step by step to the main product's
// page, HTML gets the Content-Security-Policy header and every answer its media type.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shell/assets/asset_provider.h"

namespace kg::shell {

struct PageResponse {
  int status = 200;
  std::vector<std::uint8_t> body;
  // Every header of the answer, Content-Type among them.
  std::vector<std::pair<std::string, std::string>> headers;
};

// "/" + the path's parts joined by "/": one trailing "/" removed, percent-escapes decoded,
// empty and "." parts dropped; the empty path stands for "index.html".
std::string asset_key_for_request_path(std::string_view path);

// The key, then the key + ".html", the key + "/index.html", and last "/index.html": the
// first that is in the table answers. 404 with no body when none is.
PageResponse serve_page_file(const AssetProvider& assets, std::string_view configured_policy,
                             std::string_view request_path);

// The media type of a served file: from its content where that tells (fonts, images), else
// from the extension of its key.
std::string_view media_type_of(std::string_view key, std::span<const std::uint8_t> content);

// The configured policy with a "script-src" directive that holds 'self' and the hashes (added
// to the policy's own "script-src" when it has one).
std::string policy_with_script_sources(std::string_view configured_policy,
                                       std::span<const std::string_view> hashes);

}  // namespace kg::shell
