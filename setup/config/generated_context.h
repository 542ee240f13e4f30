// Builds the application context once at start-up, from the program's fixed data: configuration,
// product record, page files, default window icon, permission catalogue and page grant.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/base/result.h"
#include "platform/shell/app_context.h"

namespace kg::setup {

// `page_files` serves the embedded page files; `icon_group` is the executable's icon group
// (embedded_icon_group()). An icon that cannot be read leaves the context without a default
// window icon. Fails only when a built-in text does not parse, which is a programming error.
Result<shell::AppContext> generated_context(std::shared_ptr<const shell::AssetProvider> page_files,
                                            std::span<const std::uint8_t> icon_group);

}  // namespace kg::setup
