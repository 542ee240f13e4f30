// Programs the caller waits for: a program started from a sealed memory file (memory_file.h),
// with or without administrator rights.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/os/memory_file.h"

namespace kg::os {

// The answer of a start that needs a copy of the program in the user's temporary folder (on
// Linux where memory files cannot run) when that folder is on a file system whose contents the
// kernel does not keep itself, such as FUSE or a network file system: nothing runs then.
inline constexpr std::string_view kUnsafeTempFolder =
    "the temporary folder is not on a file system that programs can safely run from";

// How administrator rights are asked for. Windows uses the "runas" verb. Linux starts the
// program through `helper` (pkexec), which asks the user; tests substitute a helper of their own.
// The helper gets the program open as its descriptor 3 and, as its arguments, the path
// /proc/self/fd/3 followed by the program's arguments.
struct ElevationSettings {
  std::string helper = "/usr/bin/pkexec";
};

// Starts the program in `program`, with `shown_path` as its own name and then `arguments`, in
// the caller's folder and environment, and waits until it ends. The result is its exit code
// (on Linux a program ended by a signal counts as 128 + the signal's number); a failed start
// gives the OS error text or kUnsafeTempFolder, and an argument that holds a NUL is an invalid
// argument.
Result<std::uint32_t> run_program_and_wait(const SealedMemoryFile& program,
                                           const std::string& shown_path,
                                           const std::vector<std::string>& arguments);

// The same with administrator rights. The result is the exit code, or none when the rights were
// refused or the program could not be started with them, whatever the reason (on Linux a script
// cannot be, and is refused before the rights are asked for). The one error is an argument that
// holds a NUL, an invalid argument; nothing was started then.
Result<std::optional<std::uint32_t>> run_program_elevated_and_wait(
    const SealedMemoryFile& program, const std::vector<std::string>& arguments,
    const ElevationSettings& elevation = {});

}  // namespace kg::os
