/*
 * Runs the staged installer silently into the chosen folder, then judges the run and tidies the
 * desktop. run_installer_blocking returns the installer's exit code, which check_installer_outcome
 * combines with a look for the product executable in that folder into one status; the shortcut
 * helpers find and delete the desktop link.
 */
#include "setup/src/install/installer_run.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/known_folders.h"
#include "platform/os/path_text.h"
#include "platform/os/process_stop.h"

namespace kg::setup {
namespace {

constexpr std::chrono::milliseconds kPauseAfterStop{500};

}  // namespace

Result<std::uint32_t> run_installer_blocking(InstallerRun run, const RunSettings& settings) {
  os::kill_processes_named(settings.running_product);
  std::this_thread::sleep_for(kPauseAfterStop);
  // Built once for both paths, so an elevated run and a plain run get the same arguments; the
  // folder goes in as the page sent it.
  const std::vector<std::string> arguments{"/S", "/D=" + run.folder};
  if (run.elevate) {
    const Result<std::optional<std::uint32_t>> code =
        os::run_program_elevated_and_wait(run.installer.program(), arguments, settings.elevation);
    // Released before the result is examined, so the staged file goes away whether the run failed,
    // was refused or finished.
    release_downloaded_installer(run.installer);
    if (!code)
      return fail(code.error());
    // A result with no code means elevation was declined, reported as kElevationRefused rather
    // than as an exit code.
    if (!*code)
      return fail(std::string(kElevationRefused));
    return **code;
  }
  Result<std::uint32_t> code =
      os::run_program_and_wait(run.installer.program(), run.installer.path(), arguments);
  release_downloaded_installer(run.installer);
  return code;
}

Status check_installer_outcome(const Result<std::uint32_t>& outcome, const std::string& folder) {
  if (!outcome)
    return fail(outcome.error());
  // For example, exit code 2 gives "the installer stopped with code 2".
  if (*outcome != 0)
    return fail("the installer stopped with code " + std::to_string(*outcome));
  const Result<os::EntryKind> product = os::entry_kind(os::join_path(folder, kProductExecutable));
  // An error from entry_kind counts as missing, as does a folder at that path.
  if (!product || *product != os::EntryKind::file)
    return fail(std::string(kProductNotInstalled));
  return {};
}

std::optional<std::string> desktop_shortcut_path() {
  const std::optional<std::string> desktop = os::desktop_folder();
  if (!desktop)
    return std::nullopt;
  return os::join_path(*desktop, kDesktopShortcutName);
}

void remove_desktop_shortcut() {
  if (const std::optional<std::string> shortcut = desktop_shortcut_path())
    (void)os::remove_file(*shortcut);
}

}  // namespace kg::setup
