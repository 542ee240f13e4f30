/*
 * Turns a page request path into a response from the embedded files: the path becomes an asset
 * key, a short list of fallback keys is tried, the media type comes from magic bytes or else the
 * extension, and HTML pages get a content-security policy whose script-src holds 'self' and the
 * page's script hashes. Only a request for which even the root index is absent answers 404.
 */
#include "platform/shell/assets/page_serving.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/url/percent_encoding.h"

namespace kg::shell {
namespace {

bool starts_with_bytes(std::span<const std::uint8_t> content, std::string_view magic,
                       std::size_t offset = 0) {
  // Content shorter than the offset plus the magic never matches, so an empty file falls through
  // to the extension table.
  if (content.size() < offset + magic.size())
    return false;
  return std::equal(magic.begin(), magic.end(), content.begin() + offset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool is_html(std::string_view key) {
  return key.ends_with(".html") || key.ends_with(".htm");
}

}  // namespace

// Splits on '/' and drops only empty and "." parts: "/a//./b/" loses its trailing slash, gives the
// parts "", "a", "", ".", "b" and becomes "/a/b".
std::string asset_key_for_request_path(std::string_view path) {
  if (path.ends_with('/'))
    path.remove_suffix(1);
  const std::string decoded = url::percent_decode(path);
  std::string key;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".")
      continue;
    key.push_back('/');
    key.append(part);
  }
  // An empty key, from "" or "/", falls back to the index page.
  return key.empty() ? "/index.html" : key;
}

std::string_view media_type_of(std::string_view key, std::span<const std::uint8_t> content) {
  // Magic bytes are checked before the extension, so a PNG stored under a .txt key is still
  // image/png.
  if (starts_with_bytes(content, "wOF2") || starts_with_bytes(content, "wOFF"))
    return "application/font-woff";
  if (starts_with_bytes(content, "\x89PNG\r\n\x1a\n"))
    return "image/png";
  if (starts_with_bytes(content, "GIF8"))
    return "image/gif";
  if (starts_with_bytes(content, "\xff\xd8\xff"))
    return "image/jpeg";
  // The four bytes between "RIFF" and the "WEBP" at offset 8 are skipped.
  if (starts_with_bytes(content, "RIFF") && starts_with_bytes(content, "WEBP", 8))
    return "image/webp";
  // The length is given because a plain literal would end at its first null byte.
  if (starts_with_bytes(content, std::string_view("\0\0\1\0", 4)))
    return "image/vnd.microsoft.icon";
  // Matched by suffix in this order; a key such as "/app.js.map" matches none and becomes
  // application/octet-stream.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kByExtension{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".txt", "text/plain"},
      {".woff2", "font/woff2"},
  }};
  for (const auto& [extension, type] : kByExtension) {
    if (key.ends_with(extension))
      return type;
  }
  return "application/octet-stream";
}

// Rebuilds the policy directive by directive, trimmed, joined with "; ", empty ones dropped.
// "default-src 'none' ;; script-src https:" with hash 'sha256-X' becomes "default-src 'none';
// script-src https: 'self' 'sha256-X'".
std::string policy_with_script_sources(std::string_view configured_policy,
                                       std::span<const std::string_view> hashes) {
  std::string policy;
  bool extended = false;
  std::string_view rest = configured_policy;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view directive = trim(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    if (directive.empty())
      continue;
    if (!policy.empty())
      policy += "; ";
    policy += directive;
    // The name is the text up to the first space or tab, compared case-sensitively.
    const std::string_view name = directive.substr(0, directive.find_first_of(" \t"));
    if (name == "script-src") {
      extended = true;
      // Padding with spaces lets 'self' match at either end of the directive, and only as a whole
      // source.
      if ((' ' + std::string(directive) + ' ').find(" 'self' ") == std::string::npos)
        policy += " 'self'";
      for (const std::string_view hash : hashes)
        policy.append(" ").append(hash);
    }
  }
  // Without a script-src one is appended, so an empty policy and no hashes give "script-src
  // 'self'".
  if (!extended) {
    if (!policy.empty())
      policy += "; ";
    policy += "script-src 'self'";
    for (const std::string_view hash : hashes)
      policy.append(" ").append(hash);
  }
  return policy;
}

PageResponse serve_page_file(const AssetProvider& assets, std::string_view configured_policy,
                             std::string_view request_path) {
  const std::string key = asset_key_for_request_path(request_path);
  // Tried in order: the exact key, the key with ".html", the key as a folder's index, then the
  // root index, so a path that matches no file serves "/index.html".
  const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html",
                                              "/index.html"};
  for (const std::string& candidate : candidates) {
    std::optional<std::vector<std::uint8_t>> content = assets.lookup_asset(candidate);
    if (!content)
      continue;
    PageResponse response;
    response.headers.emplace_back("Content-Type", media_type_of(candidate, *content));
    // Only .html and .htm candidates get the policy, built from the hashes listed for that
    // candidate key.
    if (is_html(candidate)) {
      const std::vector<std::string_view> hashes = assets.script_hashes_for_page(candidate);
      response.headers.emplace_back("Content-Security-Policy",
                                    policy_with_script_sources(configured_policy, hashes));
    }
    response.body = std::move(*content);
    return response;
  }
  // Reached only when "/index.html" itself is absent or does not decompress.
  return {.status = 404, .body = {}, .headers = {{"Content-Type", "text/plain"}}};
}

}  // namespace kg::shell
