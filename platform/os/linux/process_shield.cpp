// A process that is not dumpable: /proc/<pid>/fd, mem, maps and environ belong to root, and
// ptrace needs CAP_SYS_PTRACE, so another process of the same user is refused all of them. The
// process itself keeps its own /proc entries. A child that this process starts shares the flag
// only until it runs a program of its own, which makes it dumpable again; until then it can still
// open its own descriptors, but not this process's (awaited_process.cpp runs a child's program
// through the child's own descriptor for this reason, and hands pkexec the program on pkexec's
// own descriptor). The access checked is the one at each open: a file of /proc that another
// process opened before the flag was cleared stays open to it.
#include <sys/prctl.h>

#include "platform/os/os_error.h"
#include "platform/os/process_shield.h"

namespace kg::os {

Status shield_process() {
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
    return fail(last_os_error_text());
  return {};
}

}  // namespace kg::os
