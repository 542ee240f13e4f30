#include "setup/src/install/staging.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/base/ascii.h"
#include "platform/os/files.h"
#include "platform/os/path_text.h"
#include "platform/os/thread.h"
#include "setup/src/install/release_manifest.h"

namespace kg::setup {
namespace {

constexpr std::size_t kVersionPartLength = 24;
// Small enough that each block is still in the processor's cache when it is compared.
constexpr std::size_t kReadBackBlock = 256 << 10;

// The thread that lets go of a sealed copy needs little stack.
constexpr std::size_t kLettingGoStack = 64 << 10;

// Lets go of the verified copy of a run installer on a thread of its own: the system takes a while
// to take back the memory of a large file (about a tenth of a second for 256 MiB on a busy
// machine), and nothing waits for it. Where no thread can be had, it goes here and now.
void let_go(os::SealedMemoryFile program) {
  auto held = std::make_shared<os::SealedMemoryFile>(std::move(program));
  (void)os::start_detached_thread("installer-free", kLettingGoStack,
                                  [held = std::move(held)]() mutable { held.reset(); });
}

bool is_version_character(char c) {
  return ascii::is_alphanumeric(c) || c == '.';
}

std::string version_part(const nlohmann::json& manifest) {
  const nlohmann::json* version = json_member(manifest, "version");
  std::string_view text = "latest";
  if (version != nullptr && version->is_string())
    text = version->get_ref<const std::string&>();
  std::string kept;
  for (const char c : text) {
    if (kept.size() == kVersionPartLength)
      break;
    if (is_version_character(c))
      kept.push_back(c);
  }
  std::string part;
  for (std::size_t i = 0; i < kept.size();) {
    if (kept.compare(i, 2, "..") == 0) {
      part.push_back('.');
      i += 2;
    } else {
      part.push_back(kept[i++]);
    }
  }
  return part;
}

}  // namespace

std::string installer_file_name(const nlohmann::json& manifest, const std::string& temp_folder) {
  return os::join_path(temp_folder, "KesselGrint_" + version_part(manifest) + "_installer.exe");
}

DownloadedInstaller::DownloadedInstaller(os::HeldFile file, os::SealedMemoryFile program,
                                         std::string path)
    : file_(std::move(file)), program_(std::move(program)), path_(std::move(path)) {}

DownloadedInstaller::DownloadedInstaller(DownloadedInstaller&& other) noexcept
    : file_(std::exchange(other.file_, std::nullopt)),
      program_(std::exchange(other.program_, std::nullopt)),
      path_(std::exchange(other.path_, {})) {}

DownloadedInstaller::~DownloadedInstaller() {
  release_downloaded_installer(*this);
}

void release_downloaded_installer(DownloadedInstaller& installer) {
  installer.file_.reset();
  if (!installer.path_.empty())
    (void)os::remove_file(std::exchange(installer.path_, {}));
  if (installer.program_) {
    let_go(std::move(*installer.program_));
    installer.program_.reset();
  }
}

Result<DownloadedInstaller> stage_installer(os::SealedMemoryFile download,
                                            const std::string& path) {
  (void)os::remove_file(path);
  const Result<std::span<const std::uint8_t>> bytes = download.view();
  if (!bytes)
    return fail(bytes.error());
  if (Status written = os::write_program_file(path, *bytes); !written)
    return fail(std::move(written).error());
  return hold_installer_file(std::move(download), path);
}

Result<DownloadedInstaller> hold_installer_file(os::SealedMemoryFile download,
                                                const std::string& path) {
  Result<os::HeldFile> file = os::HeldFile::open(path);
  if (!file)
    return fail(std::move(file).error());
  const Result<std::span<const std::uint8_t>> bytes = download.view();
  if (!bytes)
    return fail(bytes.error());
  // The file is read back in blocks, each compared with the verified bytes at its place; always
  // to its end, so that a failed read is reported as such.
  std::vector<std::uint8_t> block(kReadBackBlock);
  std::size_t length = 0;
  bool same = true;
  for (;;) {
    const Result<std::size_t> read = file->read(block);
    if (!read)
      return fail(read.error());
    if (*read == 0)
      break;
    same = same && length + *read <= bytes->size() &&
           std::equal(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*read),
                      bytes->begin() + static_cast<std::ptrdiff_t>(length));
    length += *read;
  }
  if (!same || length != bytes->size())
    return fail(std::string(kInstallerChangedOnDisk));
  return DownloadedInstaller(std::move(*file), std::move(download), path);
}

}  // namespace kg::setup
