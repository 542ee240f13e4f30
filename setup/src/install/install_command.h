// The install command: fetches the release manifest, downloads and verifies the installer,
// stages and runs it and reports progress to the page.
#pragma once

#include "platform/http/client.h"
#include "platform/runtime/task.h"
#include "platform/shell/calls/page_call.h"
#include "setup/src/install/installer_run.h"

namespace kg::setup {

inline constexpr std::string_view kInstallAlreadyRunning = "another install is already running";
// The answer for an install folder that exists and belongs to another user than the user and
// root, or that a link of such a user's leads to (os::another_user_holds): given before the
// release manifest is asked for, and again before the installer starts.
inline constexpr std::string_view kInstallFolderOfAnotherUser =
    "the install folder belongs to another user";

// What one install talks to. The program always uses the defaults; tests point the client at a
// loopback server and the run at fixtures of their own.
struct InstallSettings {
  http::ClientSettings http;
  RunSettings run;
};

InstallSettings default_install_settings();

// The command body with the program's settings.
runtime::Task<void> install_task(shell::PageCall call);
runtime::Task<void> install_task(shell::PageCall call, InstallSettings settings);

}  // namespace kg::setup
