// The program's executable runs as the setup or as its folder dialog, told apart by one
// environment variable (kFolderDialogVariable), which the setup sets to "1" for each dialog
// process it starts. The variable is read and taken out of the environment before anything else
// runs, so nothing that either role starts inherits it.
//
// The setup shuts other processes of the user out (os::shield_process) before the start-up code
// of any of its libraries or its own runs: a process that opened the program's memory or
// descriptors through /proc before then would keep what it opened. The folder dialog is not
// shut: the desktop portal, which draws the dialog on many desktops, must be able to look into
// it. The dynamic loader calls the functions in the executable's .preinit_array first, before the
// constructors of every shared library and of the program, with the command line and the
// environment; it reads that array of the executable only, so this file is compiled into the
// program itself. A failure writes its message to standard error and aborts, as the other
// start-up failures do.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/os/process_shield.h"
#include "setup/config/app_constants.h"
#include "setup/src/main/start_role.h"

namespace kg::setup {
namespace {

// Written once, by the loader's call below, before any other code of the process runs; read-only
// from then on.
StartRole role_at_start = StartRole::setup;

// Takes every entry of the variable out of the environment, in the array itself (which the C
// library's environment is from then on), and tells whether one of them set it to "1".
bool take_folder_dialog_variable(char** environment) {
  bool set = false;
  char** kept = environment;
  for (char** entry = environment; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const bool ours = text.starts_with(kFolderDialogVariable) &&
                      text.substr(kFolderDialogVariable.size()).starts_with('=');
    if (!ours)
      *kept++ = *entry;
    else
      set = set || text.substr(kFolderDialogVariable.size() + 1) == "1";
  }
  *kept = nullptr;
  return set;
}

void start_before_anything_runs(int, char**, char** environment) {
  if (take_folder_dialog_variable(environment)) {
    role_at_start = StartRole::folder_dialog;
    return;
  }
  const Status shielded = os::shield_process();
  if (shielded)
    return;
  std::fprintf(stderr, "%.*s failed to start: %s\n", static_cast<int>(kProductName.size()),
               kProductName.data(), shielded.error().c_str());
  std::fflush(stderr);
  std::abort();
}

[[gnu::used,
  gnu::section(".preinit_array")]] void (*const kStartFirst)(int, char**,
                                                             char**) = &start_before_anything_runs;

}  // namespace

StartRole start_role() {
  return role_at_start;
}

}  // namespace kg::setup
