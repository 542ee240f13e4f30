// The open file a sealed program is started from. Where the system lets memory files run, that is
// the sealed memory file itself. Where it does not (vm.memfd_noexec at 1 or 2 makes memory files
// that can never run), it is an unnamed file (O_TMPFILE) in the user's private temporary folder,
// filled from the sealed file, opened again read-only, its writable descriptor closed, and
// compared with the sealed file. Such a file has no name in any folder and can never be given
// one (O_EXCL), and the only ways to it are this process's descriptors, which other processes of
// the user cannot reach (process_shield.h), so what runs is still what was sealed. A compiled
// program cannot be written while it runs; a script can, once it runs: its interpreter holds
// the file open (spawn.h), and its own /proc/<pid>/fd is open to the user's other processes.
#pragma once

#include "platform/base/result.h"
#include "platform/os/memory_file.h"

namespace kg::os {

class ProgramDescriptor {
 public:
  // Errors: the OS text of a failed step; "Permission denied" when the copy would be needed and
  // the temporary folder's file system forbids running programs (a noexec mount).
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
