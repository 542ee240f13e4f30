// The program shuts other processes of the user out (os::shield_process) before the start-up
// code of any of its libraries or its own runs: a process that opened the program's memory or
// descriptors through /proc before then would keep what it opened. The dynamic loader calls the
// functions in the executable's .preinit_array first, before the constructors of every shared
// library and of the program; it reads that array of the executable only, so this file is
// compiled into the program itself. A failure writes its message to standard error and aborts,
// as the other start-up failures do.
#include <cstdio>
#include <cstdlib>

#include "platform/os/process_shield.h"
#include "setup/config/app_constants.h"

namespace kg::setup {
namespace {

void shield_before_anything_runs() {
  const Status shielded = os::shield_process();
  if (shielded)
    return;
  std::fprintf(stderr, "%.*s failed to start: %s\n", static_cast<int>(kProductName.size()),
               kProductName.data(), shielded.error().c_str());
  std::fflush(stderr);
  std::abort();
}

[[gnu::used,
  gnu::section(".preinit_array")]] void (*const kShieldFirst)() = &shield_before_anything_runs;

}  // namespace
}  // namespace kg::setup
