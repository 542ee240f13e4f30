#include "platform/os/linux/program_descriptor.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/awaited_process.h"
#include "platform/os/linux/descriptor.h"
#include "platform/os/os_error.h"
#include "platform/os/temp_folder.h"

namespace kg::os {
namespace {

constexpr std::size_t kCompareBlock = std::size_t{1} << 20;

// The file systems whose contents the kernel keeps itself, on a disk of the machine or in its
// memory (EXT4_SUPER_MAGIC stands for ext2 and ext3 as well), and the kernel's overlay of such
// file systems, as a container's root is. A user can mount an overlay of layers of its own
// choosing only in a user namespace of its own, into which no process of the user can move this
// program once it runs (fuse-overlayfs, which a user can mount anywhere, is a FUSE file system).
// On any other, a server process or another machine may answer the reads: it could give the
// read-back compare the sealed bytes and the program's start others.
constexpr std::array<std::uint32_t, 6> kKernelKept = {
    EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
    F2FS_SUPER_MAGIC, TMPFS_MAGIC,     OVERLAYFS_SUPER_MAGIC,
};

bool kernel_kept(const struct statfs& volume) {
  const auto type = static_cast<std::uint32_t>(volume.f_type);
  return std::find(kKernelKept.begin(), kKernelKept.end(), type) != kKernelKept.end();
}

Status fill(int target, int source, off_t size) {
  off_t offset = 0;
  while (offset < size) {
    const ssize_t sent =
        ::sendfile(target, source, &offset, static_cast<std::size_t>(size - offset));
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent < 0)
      return fail(last_os_error_text());
    if (sent == 0)
      return fail(os_error_text(EIO));
  }
  return {};
}

// Reads exactly `length` bytes at `offset`; a short file is an I/O error.
Status read_at(int fd, std::uint8_t* into, std::size_t length, off_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, into + done, length - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return fail(last_os_error_text());
    if (n == 0)
      return fail(os_error_text(EIO));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Status compare(int copy, int original, off_t size) {
  std::vector<std::uint8_t> ours(kCompareBlock);
  std::vector<std::uint8_t> theirs(kCompareBlock);
  for (off_t offset = 0; offset < size; offset += static_cast<off_t>(kCompareBlock)) {
    const auto length =
        static_cast<std::size_t>(std::min<off_t>(size - offset, static_cast<off_t>(kCompareBlock)));
    if (Status read = read_at(copy, ours.data(), length, offset); !read)
      return read;
    if (Status read = read_at(original, theirs.data(), length, offset); !read)
      return read;
    if (std::memcmp(ours.data(), theirs.data(), length) != 0)
      return fail(os_error_text(EIO));
  }
  struct stat status {};
  if (::fstat(copy, &status) != 0)
    return fail(last_os_error_text());
  if (status.st_size != size)
    return fail(os_error_text(EIO));
  return {};
}

}  // namespace

Result<ProgramDescriptor> ProgramDescriptor::open(const SealedMemoryFile& program) {
  const int sealed = static_cast<int>(program.native_handle());
  struct stat status {};
  if (::fstat(sealed, &status) != 0)
    return fail(last_os_error_text());
  if ((status.st_mode & S_IXUSR) != 0)
    return ProgramDescriptor(sealed, false);

  const Result<std::string> folder = user_temp_folder();
  if (!folder)
    return fail(folder.error());
  // The folder answers first, for a file system that cannot even make the copy; the copy's own
  // file system is the one that counts, since a process of the user may mount a file system of
  // its own over the folder at any time (fusermount3).
  struct statfs volume {};
  if (::statfs(folder->c_str(), &volume) != 0)
    return fail(last_os_error_text());
  if (!kernel_kept(volume))
    return fail(std::string(kUnsafeTempFolder));
  if ((volume.f_flags & ST_NOEXEC) != 0)
    return fail(os_error_text(EACCES));
  // O_EXCL: the file can never be linked into a folder, not even through its descriptors.
  Descriptor writable(::open(folder->c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0700));
  if (writable.get() < 0)
    return fail(last_os_error_text());
  if (::fstatfs(writable.get(), &volume) != 0)
    return fail(last_os_error_text());
  if (!kernel_kept(volume))
    return fail(std::string(kUnsafeTempFolder));
  if (Status filled = fill(writable.get(), sealed, status.st_size); !filled)
    return fail(filled.error());
  // A program is not started from a file that is still open for writing.
  const std::string self = "/proc/self/fd/" + std::to_string(writable.get());
  Descriptor read_only(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
  if (read_only.get() < 0)
    return fail(last_os_error_text());
  ::close(writable.release());
  if (Status same = compare(read_only.get(), sealed, status.st_size); !same)
    return fail(same.error());
  return ProgramDescriptor(read_only.release(), true);
}

ProgramDescriptor::ProgramDescriptor(ProgramDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), owned_(other.owned_) {}

ProgramDescriptor::~ProgramDescriptor() {
  if (owned_ && descriptor_ >= 0)
    ::close(descriptor_);
}

}  // namespace kg::os
