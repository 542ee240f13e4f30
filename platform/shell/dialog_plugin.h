// The native-dialog plugin ("dialog"): the operating system's folder dialog for the program,
// reached through Application::pick_folder_blocking. It offers pages no operation of its own.
#pragma once

#include <memory>

#include "platform/shell/calls/plugin.h"

namespace kg::shell {

std::unique_ptr<Plugin> native_dialog_plugin();

}  // namespace kg::shell
