// The maker's release manifest: where it is, how it is fetched, what it names, and the rule an
// installer's address must pass.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/joined_text.h"
#include "platform/base/result.h"
#include "platform/http/client.h"
#include "setup/config/project_constants.h"

namespace kg::setup {

namespace release_manifest_parts {
inline constexpr std::string_view kHttps = "https://";
inline constexpr std::string_view kManifestPath = "/desktop/latest.json";
inline constexpr std::string_view kSlash = "/";
inline constexpr std::string_view kUserAgentProduct = "KesselGrintSetup/";
inline constexpr std::string_view kCouldNotReach = "couldn't reach ";
inline constexpr std::string_view kCheckConnection = " - check your internet connection";
}  // namespace release_manifest_parts

// kMakerHost and kVersion come from project_constants.h; these are made of them.
inline constexpr std::string_view kReleaseManifestAddress =
    joined_text<release_manifest_parts::kHttps, kMakerHost, release_manifest_parts::kManifestPath>;
inline constexpr std::string_view kDownloadAddressPrefix =
    joined_text<release_manifest_parts::kHttps, kMakerHost, release_manifest_parts::kSlash>;
inline constexpr std::string_view kSetupUserAgent =
    joined_text<release_manifest_parts::kUserAgentProduct, kVersion>;

inline constexpr std::string_view kCouldNotReachMaker =
    joined_text<release_manifest_parts::kCouldNotReach, kMakerHost,
                release_manifest_parts::kCheckConnection>;
inline constexpr std::string_view kNoWindowsRelease = "no Windows release is available right now";
inline constexpr std::string_view kUnexpectedDownloadAddress = "unexpected download address";

// The client one install uses: Accept "*/*", User-Agent kSetupUserAgent, 120 seconds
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
