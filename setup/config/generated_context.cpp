/*
 * Fills a shell::AppContext from the constants of app_constants.h: configuration strings, the
 * development-server address as text and parsed, the frontend folder and packaging icons, the
 * page-file provider, an optional default window icon, and the product record with a parsed
 * semantic version. It then stores the permission catalogue and the page grant derived from it.
 * The catalogue must be stored first, because page_grant reads context.permissions. Failure comes
 * only from the address parse, the version parse or the grant; an icon that does not load is
 * simply left out.
 */
#include "setup/config/generated_context.h"

#include <string>
#include <utility>

#include "platform/shell/icon_loader.h"
#include "setup/config/app_constants.h"
#include "setup/config/page_grant.h"
#include "setup/config/permission_sets.h"

namespace kg::setup {

Result<shell::AppContext> generated_context(std::shared_ptr<const shell::AssetProvider> page_files,
                                            std::span<const std::uint8_t> icon_group) {
  shell::AppContext context;
  shell::AppConfig& config = context.config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.content_security_policy = std::string(kContentSecurityPolicy);

  config.development_server_address = std::string(kDevelopmentServerAddress);
  // Both forms of the address are kept: the literal text in development_server_address and its
  // parsed PageAddress in development_server.
  auto development_server = shell::parse_page_address(kDevelopmentServerAddress);
  if (!development_server)
    return fail(std::move(development_server).error());
  config.development_server = std::move(*development_server);

  config.frontend_folder = std::filesystem::path(kFrontendFolder);
  for (std::string_view icon : kPackagingIcons)
    config.packaging_icons.emplace_back(icon);

  context.page_files = std::move(page_files);

  // A failed icon read is not an error. default_window_icon just stays empty.
  if (auto icon = shell::load_default_window_icon(icon_group))
    context.default_window_icon = std::move(*icon);

  context.product.name = std::string(kProductName);
  // kVersion comes from the generated project constants, so this parse is what rejects a malformed
  // version string.
  auto version = shell::parse_semantic_version(kVersion);
  if (!version)
    return fail(std::move(version).error());
  context.product.version = std::move(*version);
  context.product.description = kDescription;
  context.product.package_name = kPackageName;

  context.permissions = permission_catalogue();

  // The grant is resolved from the catalogue stored just above. Any catalogue failure is passed on
  // as this function's error.
  auto grant = page_grant(context.permissions);
  if (!grant)
    return fail(std::move(grant).error());
  context.grant = std::move(*grant);
  return context;
}

}  // namespace kg::setup
