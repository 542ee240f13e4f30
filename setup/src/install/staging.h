// The verified installer on disk: its file name in the user's temporary folder, and the staged
// file written from the download's sealed memory file and read back through a held handle and
// compared with it; the program that runs is that sealed file, the one that was verified.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "platform/os/held_file.h"
#include "platform/os/memory_file.h"

namespace kg::setup {

inline constexpr std::string_view kInstallerChangedOnDisk =
    "the downloaded installer was changed on disk - try again";

// "KesselGrint_" + version part + "_installer.exe" in `temp_folder`. The version part is the
// manifest's `version` text ("latest" when it is missing or no text) cut to its first 24 ASCII
// letters, digits and dots, with every ".." then made "." in one pass.
std::string installer_file_name(const nlohmann::json& manifest, const std::string& temp_folder);

// The staged file, held open for reading until it is released: the handle is closed, then the
// file deleted. Released when its holder ends with it, whichever way that happens. The installer
// runs from `program`, the sealed download, whose bytes were verified and found again on disk
// and which nothing can change.
class DownloadedInstaller {
 public:
  DownloadedInstaller(os::HeldFile file, os::SealedMemoryFile program, std::string path);
  DownloadedInstaller(DownloadedInstaller&& other) noexcept;
  DownloadedInstaller& operator=(DownloadedInstaller&&) = delete;
  ~DownloadedInstaller();

  const os::HeldFile& file() const { return *file_; }
  const os::SealedMemoryFile& program() const { return *program_; }
  const std::string& path() const { return path_; }

 private:
  friend void release_downloaded_installer(DownloadedInstaller& installer);
  std::optional<os::HeldFile> file_;
  std::optional<os::SealedMemoryFile> program_;
  std::string path_;
};

// Closes the handle and deletes the file, ignoring a failure, then lets go of the sealed copy
// without waiting for the system to take its memory back; afterwards the guard holds nothing.
void release_downloaded_installer(DownloadedInstaller& installer);

// Deletes any file at `path`, writes the verified bytes that `download` holds there and holds it
// (hold_installer_file). Errors: the OS error texts, kInstallerChangedOnDisk.
Result<DownloadedInstaller> stage_installer(os::SealedMemoryFile download, const std::string& path);

// Opens the written file for reading, reads it back through that handle and compares it with
// what `download` holds (length and every byte); on a match the handle stays open in the guard
// and `download` becomes the program that runs.
Result<DownloadedInstaller> hold_installer_file(os::SealedMemoryFile download,
                                                const std::string& path);

}  // namespace kg::setup
