// Starts the installed product from its folder and ends the setup.
#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/shell/calls/page_call.h"

namespace kg::setup {

// Starts `folder`/kesselgrint.exe with "--autostart=on" or "--autostart=off" in `folder`, then
// asks the application to exit with code 0. On a failed start nothing ends.
Status launch_product(shell::Application& app, const std::string& folder, bool autostart);

}  // namespace kg::setup
