// The page files embedded in this executable (generated from the built page folder).
#pragma once

#include "platform/shell/assets/asset_table_types.h"

namespace kg::setup {

const shell::AssetTable& asset_table();

}  // namespace kg::setup
