/*
 * Fetches the release manifest over HTTP, picks the Windows x86-64 release from it and checks a
 * download address against the maker's prefix; json_member is the null-returning lookup the picker
 * chains.
 */
#include "setup/src/install/release_manifest.h"

namespace kg::setup {

http::ClientSettings release_client_settings() {
  return {
      .default_headers = {{"Accept", "*/*"}, {"User-Agent", std::string(kSetupUserAgent)}},
      .deadline = std::chrono::seconds(120),
      .max_redirects = 10,
  };
}

const nlohmann::json* json_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object())
    return nullptr;
  const auto found = value.find(key);
  // The pointer refers into `value` and stays valid only while `value` lives unchanged.
  return found == value.end() ? nullptr : &*found;
}

Result<nlohmann::json> fetch_release_manifest(http::Client& client) {
  auto response = client.get(kReleaseManifestAddress);
  // A transport failure and a non-success status both give the same connection text.
  if (!response || !response->error_for_status())
    return fail(std::string(kCouldNotReachMaker));
  Result<nlohmann::json, http::Error> manifest = response->json(kMaxManifestSize);
  if (!manifest)
    return fail(manifest.error().text());
  return std::move(*manifest);
}

std::optional<WindowsRelease> windows_release(const nlohmann::json& manifest) {
  const nlohmann::json* platforms = json_member(manifest, "platforms");
  // Each lookup yields null once a link is missing, so the single test below covers every gap.
  const nlohmann::json* windows = platforms ? json_member(*platforms, "windows-x86_64") : nullptr;
  const nlohmann::json* url = windows ? json_member(*windows, "url") : nullptr;
  const nlohmann::json* signature = windows ? json_member(*windows, "signature") : nullptr;
  if (url == nullptr || signature == nullptr || !url->is_string() || !signature->is_string())
    return std::nullopt;
  return WindowsRelease{url->get<std::string>(), signature->get<std::string>()};
}

bool is_download_address(std::string_view url) {
  // The prefix ends in a slash, so a host that only starts with the maker's host is refused.
  return url.starts_with(kDownloadAddressPrefix);
}

}  // namespace kg::setup
