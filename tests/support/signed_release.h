// A release as the maker's site serves it, for install tests: the installer in the site's folder,
// signed with the test key, and a release manifest that names it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/support/minisign_tool.h"
#include "tests/support/temp_dir.h"

namespace kg::testing {

// Where the installer lies on the test site, below its root.
inline constexpr std::string_view kInstallerPath = "downloads/KesselGrint_1.4.2_installer.exe";

// Copies `installer` to kInstallerPath on `site` and gives the manifest's text of its signature
// (the Base64 of the signature file) made with the test key.
inline std::string publish_signed_installer(const TempDir& site, const std::string& installer) {
  const std::filesystem::path published = site.path() / kInstallerPath;
  std::filesystem::create_directories(published.parent_path());
  std::filesystem::copy_file(installer, published);
  return base64_encode(minisign_sign(published.string()));
}

// A release manifest of version 1.4.2 whose Windows installer is at `url` with `signature`.
inline nlohmann::json release_manifest(const std::string& url, const std::string& signature) {
  return {{"version", "1.4.2"},
          {"platforms", {{"windows-x86_64", {{"url", url}, {"signature", signature}}}}}};
}

}  // namespace kg::testing
