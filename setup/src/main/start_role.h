// What a start of the program's executable is for, told before any code of its libraries or its
// own runs (start_role.cpp): the setup, or the folder dialog that the setup starts for each
// dialog (folder_dialog_program.h). The role comes from the environment alone, never from the
// command line, which the setup ignores.
#pragma once

namespace kg::setup {

enum class StartRole { setup, folder_dialog };

// The role this process was started in.
StartRole start_role();

}  // namespace kg::setup
