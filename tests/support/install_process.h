// The install program of tests/install/shielded_install.cpp, started as the unprivileged user
// (unprivileged_child.h), its output read line by line: each progress event's payload, then
// "answer: " followed by the install's answer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kg::testing {

class InstallProcess {
 public:
  // `arguments` names the program first. A process still running after `bound` is ended by
  // SIGALRM, which ends its output as well.
  explicit InstallProcess(std::vector<std::string> arguments,
                          std::chrono::seconds bound = std::chrono::seconds(120));
  ~InstallProcess();
  InstallProcess(const InstallProcess&) = delete;
  InstallProcess& operator=(const InstallProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line it printed; none at its end.
  std::optional<std::string> next_line();
  // Its exit code once it has ended, or 128 + the signal that ended it.
  int wait();

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

}  // namespace kg::testing
