// The Windows resource script of the executable: the icon group, the application manifest and
// the version block, all from the program's constants.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::setup {

// `icon_file` and `manifest_file` are the names the script gives for the icon group and the
// manifest. Fails only when the built-in version does not parse.
Result<std::string> resource_script(std::string_view icon_file, std::string_view manifest_file);

}  // namespace kg::setup
