// The open file a sealed program is started from. Where the system lets memory files run, that is
// the sealed memory file itself. Where it does not (vm.memfd_noexec at 1 or 2 makes memory files
// that can never run), it is an unnamed file (O_TMPFILE) in the user's private temporary folder,
// filled from the sealed file, opened again read-only, its writable descriptor closed, and
// compared with the sealed file. Such a file has no name in any folder and can never be given
// one (O_EXCL), and the only ways to it are this process's descriptors, which other processes of
// the user cannot reach (process_shield.h). It is made only on a file system whose contents the
// kernel keeps itself (ext2/3/4, XFS, Btrfs, F2FS, tmpfs, overlayfs), as the copy's own
// descriptor tells: on any other, such as a FUSE file system that a process of the user mounted
// over the folder, a server could answer the compare with the sealed bytes and the program's
// start with others.
// So what runs is still what was sealed. A compiled program cannot be written while it runs; a
// script can, once it runs: its interpreter holds the file open (spawn.h), and its own
// /proc/<pid>/fd is open to the user's other processes.
#pragma once

#include "platform/base/result.h"
#include "platform/os/memory_file.h"

namespace kg::os {

class ProgramDescriptor {
 public:
  // Errors: the OS text of a failed step; when the copy would be needed, kUnsafeTempFolder
  // (awaited_process.h) for a temporary folder on any other file system, and "Permission denied"
  // for one whose file system forbids running programs (a noexec mount). Nothing runs then.
  static Result<ProgramDescriptor> open(const SealedMemoryFile& program);

  ProgramDescriptor(ProgramDescriptor&& other) noexcept;
  ProgramDescriptor& operator=(ProgramDescriptor&&) = delete;
  ~ProgramDescriptor();

  int get() const { return descriptor_; }

 private:
  ProgramDescriptor(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  int descriptor_;
  bool owned_;
};

}  // namespace kg::os
