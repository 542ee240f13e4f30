// The set-up hook: opens the one setup window on the page "setup.html".
#pragma once

#include "platform/base/result.h"
#include "platform/shell/app.h"

namespace kg::setup {

// Frameless, fixed at 880 x 560 logical pixels, centred, dark, with its web-view data in the
// user's temporary folder under "KesselGrintSetup". The drop shadow of a frameless window is
// the window manager's on Linux: GTK has no setting for it.
Status setup_window(shell::App& app);

}  // namespace kg::setup
