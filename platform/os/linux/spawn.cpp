// Programs started by path go through posix_spawn. A program started from a descriptor needs a
// fork and execveat of its own, which posix_spawn cannot do. Between that fork and the exec the
// child makes async-signal-safe calls only, on texts prepared before the fork: this process has
// other threads, whose locks the child inherits as they were. An exec failure reaches the parent
// as its errno value through a close-on-exec pipe, which a successful start closes instead.
#include "platform/os/linux/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/os/linux/system_path.h"

extern char** environ;

namespace kg::os {
namespace {

constexpr int kChildProgramDescriptor = 3;
constexpr const char* kChildProgramPath = "/proc/self/fd/3";
// What a child that could not start its program ends with, as a shell does.
constexpr int kNotStarted = 127;

// The texts as the exec calls take them, ended by a null pointer; they point into `texts`.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What a child started by path gets besides its program and arguments.
struct ChildSetup {
  std::optional<std::string> working_dir;
  std::optional<int> handed;
  std::optional<StandardStreams> streams;
  std::vector<std::string> added_environment;
};

// This process's environment with the variables in `added` put in, each in place of one of its
// name.
std::vector<std::string> environment_with(const std::vector<std::string>& added) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::ranges::any_of(added, [&](const std::string& entry) {
      return entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=';
    });
    if (!replaced)
      environment.emplace_back(text);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

// The file actions that give the child its descriptors and folder; an errno value on failure.
int prepare_child(posix_spawn_file_actions_t& actions, const ChildSetup& setup) {
  int error = 0;
  // A descriptor duplicated onto another number arrives without its close-on-exec flag.
  if (setup.streams) {
    error = posix_spawn_file_actions_adddup2(&actions, setup.streams->input, STDIN_FILENO);
    if (error == 0)
      error = posix_spawn_file_actions_adddup2(&actions, setup.streams->output, STDOUT_FILENO);
  }
  int first_closed = kChildProgramDescriptor;
  if (error == 0 && setup.handed) {
    // A descriptor duplicated onto its own number loses its close-on-exec flag as well.
    error = posix_spawn_file_actions_adddup2(&actions, *setup.handed, kChildProgramDescriptor);
    first_closed = kChildProgramDescriptor + 1;
  }
  if (error == 0)
    error = posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);
  if (error == 0 && setup.working_dir)
    error = posix_spawn_file_actions_addchdir_np(&actions, setup.working_dir->c_str());
  return error;
}

Result<pid_t, int> spawn(const std::string& program, std::vector<std::string> argv,
                         const ChildSetup& setup) {
  const bool fits = fits_system_call(program) && fits_system_call(setup.working_dir.value_or("")) &&
                    all_fit_system_call(argv) && all_fit_system_call(setup.added_environment);
  if (!fits)
    return fail(EINVAL);
  const std::vector<char*> pointers = pointers_to(argv);
  std::vector<std::string> environment;
  std::vector<char*> environment_pointers;
  if (!setup.added_environment.empty()) {
    environment = environment_with(setup.added_environment);
    environment_pointers = pointers_to(environment);
  }
  char* const* const envp = environment_pointers.empty() ? environ : environment_pointers.data();
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0)
    return fail(error);
  int error = prepare_child(actions, setup);
  pid_t pid = 0;
  if (error == 0)
    error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return fail(error);
  return pid;
}

// The child's part of spawn_child_from: its signals as a new program expects them, its working
// folder (`folder`, none when negative), the program on descriptor 3, every descriptor past the
// standard ones closed by the exec, then the exec.
[[noreturn]] void exec_in_child(int program, int folder, int report, char* const* argv,
                                char* const* envp, const sigset_t& mask) {
  // The parent's handlers must not run in the child before the exec; ignored signals stay so.
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
        action.sa_handler != SIG_DFL) {
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      ::sigaction(signal, &fallback, nullptr);
    }
  }
  int error = 0;
  // Before the program's descriptor takes number 3, which may be the folder's.
  if (folder >= 0 && ::fchdir(folder) != 0)
    error = errno;
  if (error == 0 && program != kChildProgramDescriptor &&
      ::dup2(program, kChildProgramDescriptor) < 0)
    error = errno;
  if (error == 0 && ::close_range(kChildProgramDescriptor, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    error = errno;
  if (error == 0) {
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::execveat(kChildProgramDescriptor, "", argv, envp, AT_EMPTY_PATH);
    // A script's interpreter would have to open /proc/self/fd/3 after the exec closed it: the
    // kernel answers ENOENT then, and the script runs with its descriptor left open.
    if (errno == ENOENT && ::fcntl(kChildProgramDescriptor, F_SETFD, 0) == 0)
      ::execve(kChildProgramPath, argv, envp);
    error = errno;
  }
  (void)!::write(report, &error, sizeof error);
  ::_exit(kNotStarted);
}

// The errno value the child sent, or 0 when the pipe closed without one: the program started.
int read_report(int fd) {
  int error = 0;
  ssize_t n = 0;
  do {
    n = ::read(fd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  return n == sizeof error ? error : 0;
}

}  // namespace

Result<pid_t, int> spawn_child(const std::string& program, std::vector<std::string> argv,
                               const std::optional<std::string>& working_dir) {
  return spawn(program, std::move(argv), {.working_dir = working_dir});
}

Result<pid_t, int> spawn_child_handing(const std::string& program, std::vector<std::string> argv,
                                       int descriptor) {
  return spawn(program, std::move(argv), {.handed = descriptor});
}

Result<pid_t, int> spawn_child_with_streams(const std::string& program,
                                            std::vector<std::string> argv, StandardStreams streams,
                                            const std::vector<std::string>& added) {
  return spawn(program, std::move(argv), {.streams = streams, .added_environment = added});
}

Result<pid_t, int> spawn_child_from(int descriptor, std::vector<std::string> argv,
                                    std::optional<int> working_folder) {
  if (!all_fit_system_call(argv))
    return fail(EINVAL);
  const std::vector<char*> pointers = pointers_to(argv);
  char* const* const envp = environ;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return fail(errno);
  // The report's end must lie past descriptor 3, which the child gives the program.
  const int report = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kChildProgramDescriptor + 1);
  const int duplicate_error = errno;
  ::close(ends[1]);
  if (report < 0) {
    ::close(ends[0]);
    return fail(duplicate_error);
  }
  // No signal reaches the child before it has put its handlers back to the defaults.
  sigset_t all;
  sigset_t previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::_Fork();
  if (pid == 0)
    exec_in_child(descriptor, working_folder.value_or(-1), report, pointers.data(), envp, previous);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(report);
  if (pid < 0) {
    ::close(ends[0]);
    return fail(fork_error);
  }
  const int exec_error = read_report(ends[0]);
  ::close(ends[0]);
  if (exec_error != 0) {
    (void)wait_for_exit(pid);
    return fail(exec_error);
  }
  return pid;
}

std::uint32_t wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return 1;
  }
  if (WIFSIGNALED(status))
    return 128 + static_cast<std::uint32_t>(WTERMSIG(status));
  return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

}  // namespace kg::os
