// Child processes: started from an argument vector (never through a shell), not waited for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace kg::os {

inline constexpr std::string_view kProgramNotFound = "program not found";

struct ProcessStart {
  // A path, or a bare name looked for as find_program does.
  std::string program;
  std::vector<std::string> arguments;
  std::optional<std::string> working_dir;
};

// Starts the process and lets it run on its own. The error is "program not found" for a bare
// name found nowhere, otherwise the OS error text (a program, folder or argument that holds a
// NUL is an invalid argument).
Status start_detached(const ProcessStart& start);

// Where a bare program name is found: the folder of this program's executable, where that
// folder and the file can be written by no one but root and this process's user, then each
// absolute folder of PATH (an empty or relative entry is skipped); none when it is found nowhere.
std::optional<std::string> find_program(const std::string& name);

}  // namespace kg::os
