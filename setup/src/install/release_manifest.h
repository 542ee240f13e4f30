// The maker's release manifest: where it is, how it is fetched, what it names, and the rule an
// installer's address must pass.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "platform/http/client.h"

namespace kg::setup {

inline constexpr std::string_view kMakerHost = "kesselgrint.app";
inline constexpr std::string_view kReleaseManifestAddress =
    "https://kesselgrint.app/desktop/latest.json";
inline constexpr std::string_view kDownloadAddressPrefix = "https://kesselgrint.app/";
inline constexpr std::string_view kSetupUserAgent = "KesselGrintSetup/1.0.0";

inline constexpr std::string_view kCouldNotReachMaker =
    "couldn't reach kesselgrint.app - check your internet connection";
inline constexpr std::string_view kNoWindowsRelease = "no Windows release is available right now";
inline constexpr std::string_view kUnexpectedDownloadAddress = "unexpected download address";

// The client one install uses: Accept "*/*", User-Agent "KesselGrintSetup/1.0.0", 120 seconds
// per request, at most 10 redirects.
http::ClientSettings release_client_settings();

// The member `key` of `value`; none when it is missing or `value` is no object.
const nlohmann::json* json_member(const nlohmann::json& value, std::string_view key);

// The most the program reads of a manifest; a manifest is a few hundred bytes.
inline constexpr std::size_t kMaxManifestSize = std::size_t{1} << 20;

// GETs the manifest and parses it. Any failure before a good response head answers
// kCouldNotReachMaker; a body that fails, is longer than kMaxManifestSize or is no JSON answers
// the client's decode text.
Result<nlohmann::json> fetch_release_manifest(http::Client& client);

struct WindowsRelease {
  std::string url;
  std::string signature;
};

// platforms.windows-x86_64.url and .signature, when both are texts.
std::optional<WindowsRelease> windows_release(const nlohmann::json& manifest);

// True when `url` begins with kDownloadAddressPrefix, byte for byte.
bool is_download_address(std::string_view url);

}  // namespace kg::setup
