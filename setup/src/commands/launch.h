// Starts the installed product from its folder and ends the setup.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/shell/calls/page_call.h"

namespace kg::setup {

inline constexpr std::string_view kProductOfAnotherUser =
    "the installed KesselGrint belongs to another user";

// Starts `folder`/kesselgrint.exe with "--autostart=on" or "--autostart=off" in `folder`, then
// asks the application to exit with code 0. On a failed start nothing ends. Only a folder and a
// program of the user's own or of root's start (os::start_detached_in_folder); otherwise the
// answer is kProductOfAnotherUser.
Status launch_product(shell::Application& app, const std::string& folder, bool autostart);

}  // namespace kg::setup
