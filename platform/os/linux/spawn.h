// How this layer starts a child on Linux, always with an argument vector (never a shell). The
// child keeps only the standard descriptors (0, 1, 2), as a Windows child gets only the standard
// handles, and at most the one descriptor a caller hands it on purpose. A text that holds a NUL
// would reach the program cut short, so such a program, argument or folder is refused (EINVAL)
// and nothing starts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace kg::os {

// `argv` holds the program's own name first. The error is the errno value of the failed step:
// checking the texts, preparing the child's descriptors or folder, or the start itself.

// Starts the program at the path `program` with posix_spawn, in `working_dir` when one is given.
Result<pid_t, int> spawn_child(const std::string& program, std::vector<std::string> argv,
                               const std::optional<std::string>& working_dir = std::nullopt);

// The same, and the child gets the open file at `descriptor` as its descriptor 3, left open
// across the start: a program that runs its own /proc/self/fd/3 (pkexec) finds it there.
Result<pid_t, int> spawn_child_handing(const std::string& program, std::vector<std::string> argv,
                                       int descriptor);

// Starts the program held open at `descriptor` through that open file itself (execveat), with no
// path in between and nothing of this process's /proc read, so it works while this process is
// shut to other processes (process_shield.h). The child's copy of the descriptor is its
// descriptor 3, closed by the start, so no descriptor of the program's file stays open in the
// program that runs. A script is the one exception: the kernel hands its interpreter the path
// /proc/self/fd/3 to read the script from, so a script keeps that descriptor open. With
// `working_folder`, the child changes to the folder open at that descriptor before the start, so
// the program runs in that very folder, whatever its path leads to by then.
Result<pid_t, int> spawn_child_from(int descriptor, std::vector<std::string> argv,
                                    std::optional<int> working_folder = std::nullopt);

// Descriptors of this process that become the child's standard input and output.
struct StandardStreams {
  int input = 0;
  int output = 1;
};

// spawn_child with the child's standard input and output taken from `streams`; its standard
// error is this process's. Its environment is this process's with the variables in `added`
// ("NAME=value" texts) put in, each in place of one of its name.
Result<pid_t, int> spawn_child_with_streams(const std::string& program,
                                            std::vector<std::string> argv, StandardStreams streams,
                                            const std::vector<std::string>& added = {});

// Reaps the child and gives its exit code; a child ended by a signal counts as 128 + the
// signal's number. 1 when the child cannot be waited for.
std::uint32_t wait_for_exit(pid_t pid);

}  // namespace kg::os
