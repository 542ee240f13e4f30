// The shell's permission catalogue as this program carries it: the core set, the sets of the
// shell's nine core plugins and the set of the native-dialog plugin.
#pragma once

#include "platform/shell/policy/permission_catalogue.h"

namespace kg::setup {

shell::PermissionCatalogue permission_catalogue();

}  // namespace kg::setup
