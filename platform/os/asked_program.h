// Helper programs that this program asks one question: started from an argument vector (never
// through a shell), answering on their standard output, and waited for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace kg::os {

struct ProgramReply {
  // On Linux a program ended by a signal counts as 128 + the signal's number.
  std::uint32_t exit_code = 0;
  // What the program wrote to its standard output; none when it wrote more than the bound (it
  // is then ended at once).
  std::optional<std::string> output;
};

// Starts `program` (a path) with `arguments` in this process's folder and environment, reads
// its standard output until the program closes it, and waits for the program. Its standard error
// is this process's. Its standard input is a pipe whose other end only this process holds, and
// holds until the answer is read: the program sees it hang up when this process ends, whatever
// ends it, and is to end then too. The error is the OS error text of a failed start (a program
// or argument that holds a NUL is an invalid argument).
Result<ProgramReply> ask_program(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 std::size_t output_limit);

// ask_program for this program's own executable, started again as the very file that runs now:
// no file put at its path, before or since, runs in its place. `name` is the child's own name
// (the first entry of its command line), and `role` ("NAME=value") is added to the child's
// environment, and to no other's, to tell it what to do.
Result<ProgramReply> ask_this_program(const std::string& name, const std::string& role,
                                      const std::vector<std::string>& arguments,
                                      std::size_t output_limit);

}  // namespace kg::os
