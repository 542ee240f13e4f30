// The set-up hook: opens the one setup window on the page "setup.html".
#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/shell/app.h"

namespace kg::setup {

// Frameless, fixed at 880 x 560 logical pixels, centred, dark, with its web-view data in the
// user's temporary folder under "KesselGrintSetup". The drop shadow of a frameless window is
// the window manager's on Linux: GTK has no setting for it.
Status setup_window(shell::App& app);

// The web view's data folder, "KesselGrintSetup" in the user's temporary folder: created when
// missing and private to the user, refused (with the OS error text) as the temporary folder is
// when a link, something that is not a folder or another user's folder has the name.
Result<std::string> web_view_data_folder();

}  // namespace kg::setup
