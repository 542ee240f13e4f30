#include "setup/src/install/install_command.h"

#include <optional>
#include <span>
#include <string>

#include "platform/os/file_lock.h"
#include "platform/os/path_ownership.h"
#include "platform/os/path_text.h"
#include "platform/os/temp_folder.h"
#include "platform/shell/calls/arguments.h"
#include "setup/src/install/download.h"
#include "setup/src/install/download_hashing.h"
#include "setup/src/install/progress.h"
#include "setup/src/install/release_manifest.h"
#include "setup/src/install/signature_check.h"
#include "setup/src/install/staging.h"
#include "setup/src/locations/location_info.h"

namespace kg::setup {
namespace {

// Held for the whole install in the user's lock folder, so that a second install, in this
// process or another copy whatever its temporary folder, does not race the first for the staged
// file and the install folder.
constexpr std::string_view kInstallLockName = "KesselGrint_install.lock";

// The label of the download's memory file, as the system's tools show it.
constexpr std::string_view kInstallerLabel = "KesselGrint installer";

// The sequence of one install. The network waits and the installer's run go to the blocking
// pool, and with the download the wait for the hashing of a prehashed signature's data; the rest
// of the signature check, the staging and the checks run on the task's worker.
runtime::Task<Status> install(shell::Application& app, std::string path, bool desktop,
                              const InstallSettings& settings) {
  runtime::Runtime& runtime = app.runtime();
  // Another user could change what is installed there, or have the installer run, elevated or
  // not, in a folder of its own. Asked before anything is downloaded, and again before the
  // installer starts, for a folder made meanwhile.
  if (os::another_user_holds(path))
    co_return fail(std::string(kInstallFolderOfAnotherUser));
  const Result<std::string> temp_folder = os::user_temp_folder();
  if (!temp_folder)
    co_return fail(temp_folder.error());
  const Result<std::string> lock_folder = os::user_lock_folder();
  if (!lock_folder)
    co_return fail(lock_folder.error());
  auto claim = os::FileLock::try_acquire(os::join_path(*lock_folder, kInstallLockName));
  if (!claim)
    co_return fail(claim.error());
  if (!*claim)
    co_return fail(std::string(kInstallAlreadyRunning));

  auto client = http::Client::build(settings.http);
  if (!client)
    co_return fail(client.error().text());
  emit_progress(app, "download", 0, 0);

  auto fetch = [&client] { return fetch_release_manifest(*client); };
  const Result<nlohmann::json> manifest = co_await runtime.run_blocking(fetch);
  if (!manifest)
    co_return fail(manifest.error());
  const std::optional<WindowsRelease> release = windows_release(*manifest);
  if (!release)
    co_return fail(std::string(kNoWindowsRelease));
  if (!is_download_address(release->url))
    co_return fail(std::string(kUnexpectedDownloadAddress));

  // The signature is known before the download starts: the bytes of a prehashed one are hashed
  // on a thread of their own as they arrive, beside the download, straight from the memory file
  // that stores them, so that the decision after the last block verifies the digest only.
  //
  // Hashing before the seal is safe because nothing but this process can write the memory file
  // between a block's hash and the seal: the file is made here, after the process shut other
  // processes of the user out (os::shield_process, before any start-up code of the program's),
  // so none of them can open it through /proc/<pid>/fd or write this process's memory, and none
  // ever had a descriptor of it; the process itself only appends to it, never writing a byte
  // stored before, and reads the stored bytes for the hash through a window that can never write.
  // The sealed file therefore holds exactly the hashed bytes, and once sealed, no one can change
  // them any more.
  DownloadCheck check(release->signature);
  Result<os::MemoryFile> buffer = os::MemoryFile::create(kInstallerLabel);
  if (!buffer)
    co_return fail(buffer.error());
  std::optional<DownloadHashing> hashing;
  if (check.hashes_blocks()) {
    Result<DownloadHashing> started = DownloadHashing::start(check, *buffer, kMaxInstallerSize);
    if (!started)
      co_return fail(started.error());
    hashing.emplace(std::move(*started));
  }
  auto on_stored = [&hashing](std::uint64_t length) {
    if (hashing)
      hashing->stored(length);
  };
  // The wait for the last bytes' hashing belongs to the blocking work, as the download does. The
  // sealed file is then read through the window the hashing read it through, whose pages are
  // mapped already.
  auto download = [&client, &app, &release, &buffer, &on_stored, &hashing] {
    Result<os::SealedMemoryFile> file = download_installer(
        *client, app, release->url, std::move(*buffer), kMaxInstallerSize, on_stored);
    if (hashing) {
      os::MemoryFileWindow window = std::move(*hashing).finish();
      if (file)
        file->read_through(std::move(window));
    }
    return file;
  };
  Result<os::SealedMemoryFile> downloaded = co_await runtime.run_blocking(download);
  if (!downloaded)
    co_return fail(downloaded.error());
  emit_progress(app, "verify", 0, 0);
  const Result<std::span<const std::uint8_t>> bytes = downloaded->view();
  if (!bytes)
    co_return fail(bytes.error());
  if (Status verified = std::move(check).finish(*bytes); !verified)
    co_return verified;

  Result<DownloadedInstaller> staged =
      stage_installer(std::move(*downloaded), installer_file_name(*manifest, *temp_folder));
  if (!staged)
    co_return fail(staged.error());
  if (os::another_user_holds(path))
    co_return fail(std::string(kInstallFolderOfAnotherUser));
  emit_progress(app, "install", 0, 0);
  const bool elevate = !write_test(path);

  InstallerRun run{std::move(*staged), path, elevate};
  auto run_installer = [&run, &settings] {
    return run_installer_blocking(std::move(run), settings.run);
  };
  const Result<std::uint32_t> outcome = co_await runtime.run_blocking(run_installer);
  if (Status checked = check_installer_outcome(outcome, path); !checked)
    co_return checked;
  if (!desktop)
    remove_desktop_shortcut();
  emit_progress(app, "done", 1, 1);
  co_return Status();
}

}  // namespace

InstallSettings default_install_settings() {
  return {.http = release_client_settings(), .run = {}};
}

runtime::Task<void> install_task(shell::PageCall call) {
  return install_task(std::move(call), default_install_settings());
}

runtime::Task<void> install_task(shell::PageCall call, InstallSettings settings) {
  auto path = shell::string_argument(call, "path");
  if (!path)
    co_return std::move(call.resolver).reject(path.error());
  auto desktop = shell::bool_argument(call, "desktop");
  if (!desktop)
    co_return std::move(call.resolver).reject(desktop.error());
  runtime::Task<Status> body = install(*call.app, *path, *desktop, settings);
  const Status outcome = co_await body;
  if (outcome) {
    std::move(call.resolver).resolve("null");
  } else {
    std::move(call.resolver).reject(outcome.error());
  }
}

}  // namespace kg::setup
