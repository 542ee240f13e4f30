// The run of the staged installer on the blocking pool, the checks of its outcome and the
// removal of the desktop shortcut the user declined.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/os/awaited_process.h"
#include "setup/src/install/staging.h"
#include "setup/src/locations/proposals.h"

namespace kg::setup {

inline constexpr std::string_view kElevationRefused = "administrator permission was not granted";
inline constexpr std::string_view kProductNotInstalled =
    "KesselGrint wasn't installed - try another location";
inline constexpr std::string_view kDesktopShortcutName = "KesselGrint.lnk";

struct InstallerRun {
  DownloadedInstaller installer;
  std::string folder;  // the install folder, as the page sent it
  bool elevate = false;
};

// How the installer is run. The program uses the defaults; tests bring an elevation helper and
// a product name of their own, so that no test stops a real product.
struct RunSettings {
  os::ElevationSettings elevation;
  std::string running_product{kProductExecutable};
};

// Stops a running product, waits 500 ms, runs the installer with "/S" and "/D=" + folder
// (elevated when asked) and waits for it; releases the staged installer in every case. The
// result is the installer's exit code, kElevationRefused, or the OS text of a failed start.
Result<std::uint32_t> run_installer_blocking(InstallerRun run, const RunSettings& settings = {});

// The checks after the run, in order: its error, an exit code other than 0 ("the installer
// stopped with code N"), and kesselgrint.exe missing as a file in `folder`.
Status check_installer_outcome(const Result<std::uint32_t>& outcome, const std::string& folder);

// KesselGrint.lnk in the user's Desktop folder; none when that folder cannot be told.
std::optional<std::string> desktop_shortcut_path();

// Deletes the shortcut, ignoring every failure.
void remove_desktop_shortcut();

}  // namespace kg::setup
