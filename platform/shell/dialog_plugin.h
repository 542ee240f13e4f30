// The native-dialog plugin ("dialog"): the operating system's folder dialog for the program,
// reached through Application::pick_folder_blocking. It offers pages no operation of its own.
#pragma once

#include <memory>
#include <string>

#include "platform/shell/calls/plugin.h"

namespace kg::shell {

// `dialog_program` is the file name of the program built from folder_dialog_program.h, which
// lies beside this program's executable.
std::unique_ptr<Plugin> native_dialog_plugin(std::string dialog_program);

}  // namespace kg::shell
