// The native-dialog plugin ("dialog"): the operating system's folder dialog for the program,
// reached through Application::pick_folder_blocking. It offers pages no operation of its own.
#pragma once

#include <memory>
#include <string>

#include "platform/shell/calls/plugin.h"

namespace kg::shell {

// How the program's own executable is started again to show a folder dialog: it runs
// run_folder_dialog (folder_dialog_program.h) when its environment holds `role`.
struct FolderDialogProcess {
  // The dialog process's name, the first entry of its command line.
  std::string name;
  // "NAME=value", set in the dialog process's environment only.
  std::string role;
};

std::unique_ptr<Plugin> native_dialog_plugin(FolderDialogProcess dialog_process);

}  // namespace kg::shell
