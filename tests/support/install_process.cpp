/*
 * Starts a program as the unprivileged user with its stdout on a pipe and an alarm armed before
 * exec, then reads that pipe line by line. The destructor closes the pipe, then kills and reaps
 * the child unless wait already did. wait hands the pid over with exchange, so the child is reaped
 * only once.
 */
#include "tests/support/install_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "tests/support/unprivileged_child.h"

namespace kg::testing {

InstallProcess::InstallProcess(std::vector<std::string> arguments, std::chrono::seconds bound) {
  int out[2];
  // O_CLOEXEC keeps both ends out of the started program; dup2 clears the flag on the copy placed
  // at stdout.
  if (::pipe2(out, O_CLOEXEC) != 0)
    return;
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_ = start_unprivileged_child([&] {
    if (::dup2(out[1], STDOUT_FILENO) < 0)
      return 126;
    // A pending alarm stays across the start of the program.
    ::alarm(static_cast<unsigned>(bound.count()));
    ::execv(argv[0], argv.data());
    // Reached only when execv failed, for example when there is no such file.
    return 127;
  });
  ::close(out[1]);
  // If the pipe could not be made, the constructor has already returned with output_ null, so
  // next_line gives none at once.
  output_ = ::fdopen(out[0], "r");
}

InstallProcess::~InstallProcess() {
  if (output_ != nullptr)
    std::fclose(output_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait_for_child(pid_);
  }
}

std::optional<std::string> InstallProcess::next_line() {
  char* line = nullptr;
  std::size_t capacity = 0;
  const ssize_t length = output_ != nullptr ? ::getline(&line, &capacity, output_) : -1;
  std::optional<std::string> text;
  if (length > 0)
    text.emplace(line, static_cast<std::size_t>(length) - 1);
  // getline allocated the buffer itself; it is freed whether or not a line was read.
  std::free(line);
  return text;
}

int InstallProcess::wait() {
  return wait_for_child(std::exchange(pid_, -1));
}

}  // namespace kg::testing
