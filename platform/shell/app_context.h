// The fixed description of the application that the program hands to the shell at start-up:
// configuration, product record, page files, default window icon, permission catalogue and page
// grant. Built once, read-only afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/policy/page_address.h"
#include "platform/shell/policy/page_grant_types.h"
#include "platform/shell/policy/permission_catalogue.h"
#include "platform/shell/policy/semantic_version.h"
#include "platform/shell/policy/window_icon.h"

namespace kg::shell {

class AssetProvider;

struct AppConfig {
  std::string product_name;
  std::string version;
  // Reverse-domain form.
  std::string identifier;
  // Sent with every HTML page served from the page files.
  std::string content_security_policy;
  // A separate policy for development builds; none means the one above everywhere.
  std::optional<std::string> development_content_security_policy;
  // Where a development build loads its page from, as written and as read.
  std::string development_server_address;
  PageAddress development_server;
  // The built-page folder that the build embeds, relative to the program's project folder.
  std::filesystem::path frontend_folder;
  // Packaging inputs, relative to the program's project folder; never read at run time.
  std::vector<std::filesystem::path> packaging_icons;
};

struct ProductInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string_view description;
  std::string_view package_name;
};

struct AppContext {
  AppConfig config;
  // The embedded page files.
  std::shared_ptr<const AssetProvider> page_files;
  // None when the executable's icon could not be read.
  std::optional<DefaultWindowIcon> default_window_icon;
  ProductInfo product;
  PermissionCatalogue permissions;
  PageGrant grant;
};

}  // namespace kg::shell
