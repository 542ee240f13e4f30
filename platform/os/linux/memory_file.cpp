// Memory files on Linux: memfd_create, write, and the seals against writing, growing and
// shrinking, then the seal that keeps further seals off. The sealed file is then opened again
// read-only through /proc and the writable descriptor closed, because a kernel may refuse to
// start a program from a file that is still open for writing. The view of a sealed file is a
// private read-only mapping: its pages are the file's own, which no one can change any more.
// The kernel refuses the seal against writing while a shared mapping that could write exists, so
// another process that mapped the file to change it later makes the seal fail. The window onto a
// file being filled is a shared mapping made through a descriptor that can only read: the kernel
// then never lets it write, not even after mprotect, and does not count it against that seal.
// Once the file is sealed, that window can serve as its view: what it shows can no longer change.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/os/memory_file.h"
#include "platform/os/os_error.h"

namespace kg::os {
namespace {

// MFD_EXEC (Linux 6.3): asks for an executable file where the system might make memory files
// non-executable by default. Older kernels refuse the flag with EINVAL; theirs always are. A
// system that forbids executable memory files (vm.memfd_noexec=2) refuses it with EACCES and
// takes only MFD_NOEXEC_SEAL: the file then cannot run, and awaited_process.cpp runs a copy.
constexpr unsigned kExecutable = 0x0010U;
constexpr unsigned kNotExecutable = 0x0008U;
constexpr unsigned kFlags = MFD_ALLOW_SEALING | MFD_CLOEXEC;
constexpr int kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
// The kernel takes names of at most 249 bytes.
constexpr std::size_t kNameLength = 249;

// The file opened again through /proc, as a descriptor of its own that can only read.
int open_read_only(std::intptr_t handle) {
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  return ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

void close_handle(std::intptr_t& handle) {
  if (handle >= 0)
    ::close(static_cast<int>(std::exchange(handle, -1)));
}

}  // namespace

Result<MemoryFile> MemoryFile::create(std::string_view name) {
  const std::string label(name.substr(0, kNameLength));
  int fd = ::memfd_create(label.c_str(), kFlags | kExecutable);
  if (fd < 0 && errno == EINVAL)
    fd = ::memfd_create(label.c_str(), kFlags);
  else if (fd < 0 && errno == EACCES)
    fd = ::memfd_create(label.c_str(), kFlags | kNotExecutable);
  if (fd < 0)
    return fail(last_os_error_text());
  return MemoryFile(fd);
}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
  if (this != &other) {
    close_handle(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

MemoryFile::~MemoryFile() {
  close_handle(handle_);
}

Status MemoryFile::append(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        ::write(static_cast<int>(handle_), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return fail(last_os_error_text());
    written += static_cast<std::size_t>(n);
  }
  return {};
}

Result<MemoryFileWindow> MemoryFile::window(std::size_t capacity) const {
  const int read_only = open_read_only(handle_);
  if (read_only < 0)
    return fail(last_os_error_text());
  // The mapping holds the file on its own: the descriptor is not needed past this call.
  struct stat status {};
  void* mapped = MAP_FAILED;
  if (::fstat(read_only, &status) == 0)
    mapped = ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED, read_only, 0);
  const std::string error = mapped == MAP_FAILED ? last_os_error_text() : std::string();
  ::close(read_only);
  if (mapped == MAP_FAILED)
    return fail(error);
  return MemoryFileWindow({static_cast<const std::uint8_t*>(mapped), capacity},
                          {.device = status.st_dev, .number = status.st_ino});
}

MemoryFileWindow::MemoryFileWindow(MemoryFileWindow&& other) noexcept
    : mapped_(std::exchange(other.mapped_, {})), file_(other.file_) {}

MemoryFileWindow::~MemoryFileWindow() {
  if (!mapped_.empty())
    ::munmap(const_cast<std::uint8_t*>(mapped_.data()), mapped_.size());
}

Result<SealedMemoryFile> MemoryFile::seal() && {
  if (::fcntl(static_cast<int>(handle_), F_ADD_SEALS, kSeals) != 0)
    return fail(last_os_error_text());
  const int read_only = open_read_only(handle_);
  if (read_only < 0)
    return fail(last_os_error_text());
  close_handle(handle_);
  // The length is read from the sealed file itself: only that is what will be checked and run.
  struct stat status {};
  if (::fstat(read_only, &status) != 0) {
    const std::string error = last_os_error_text();
    ::close(read_only);
    return fail(error);
  }
  return SealedMemoryFile(read_only, static_cast<std::size_t>(status.st_size));
}

SealedMemoryFile::SealedMemoryFile(std::intptr_t handle, std::size_t size)
    : handle_(handle), size_(size) {}

SealedMemoryFile::SealedMemoryFile(SealedMemoryFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      size_(std::exchange(other.size_, 0)),
      view_(std::exchange(other.view_, {})),
      window_(std::move(other.window_)) {}

SealedMemoryFile& SealedMemoryFile::operator=(SealedMemoryFile&& other) noexcept {
  if (this != &other) {
    drop_view();
    close_handle(handle_);
    handle_ = std::exchange(other.handle_, -1);
    size_ = std::exchange(other.size_, 0);
    view_ = std::exchange(other.view_, {});
    window_ = std::move(other.window_);
  }
  return *this;
}

SealedMemoryFile::~SealedMemoryFile() {
  drop_view();
  close_handle(handle_);
}

void SealedMemoryFile::read_through(MemoryFileWindow window) {
  struct stat status {};
  if (!view_.empty() || window.capacity() < size_ ||
      ::fstat(static_cast<int>(handle_), &status) != 0)
    return;
  if (window.file_ !=
      MemoryFileWindow::FileIdentity{.device = status.st_dev, .number = status.st_ino})
    return;
  window_ = std::make_unique<MemoryFileWindow>(std::move(window));
}

Result<std::span<const std::uint8_t>> SealedMemoryFile::view() {
  if (window_)
    return window_->bytes(0, size_);
  if (view_.empty() && size_ > 0) {
    // Populated at once: the whole view is read right after, and one pass over the page tables
    // is cheaper than a fault for every few pages.
    void* mapped =
        ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, static_cast<int>(handle_), 0);
    if (mapped == MAP_FAILED)
      return fail(last_os_error_text());
    view_ = {static_cast<const std::uint8_t*>(mapped), size_};
  }
  return view_;
}

void SealedMemoryFile::drop_view() {
  if (!view_.empty())
    ::munmap(const_cast<std::uint8_t*>(view_.data()), view_.size());
  view_ = {};
}

}  // namespace kg::os
