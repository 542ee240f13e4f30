// Asked programs on Linux: two pipes made close-on-exec, so that no other child of this process
// gets their ends, become the child's standard input and output (spawn_child_with_streams). This
// program's own executable is started by the path /proc/self/exe, which the kernel resolves, in
// the child, to the file this process runs: whatever lies at the file's path now does not count.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/os/asked_program.h"
#include "platform/os/linux/spawn.h"
#include "platform/os/linux/system_path.h"
#include "platform/os/os_error.h"

namespace kg::os {
namespace {

class Pipe {
 public:
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_read_end();
    close_write_end();
  }

  // An errno value on failure.
  int open() { return ::pipe2(ends_.data(), O_CLOEXEC) == 0 ? 0 : errno; }
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void close_read_end() { close_end(ends_[0]); }
  void close_write_end() { close_end(ends_[1]); }

 private:
  static void close_end(int& end) {
    if (end >= 0)
      ::close(end);
    end = -1;
  }
  std::array<int, 2> ends_ = {-1, -1};
};

constexpr std::string_view kThisProgram = "/proc/self/exe";

// Reads until end of file; none once more than `limit` bytes have come.
std::optional<std::string> read_bounded(int descriptor, std::size_t limit) {
  std::string output;
  std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return output;
    if (output.size() + static_cast<std::size_t>(count) > limit)
      return std::nullopt;
    output.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

// Starts `program` under the name `name`, followed by `arguments`, with `added` put in its
// environment.
Result<ProgramReply> ask(const std::string& program, const std::string& name,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::string>& added, std::size_t output_limit) {
  std::vector<std::string> argv{name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (!fits_system_call(program) || !all_fit_system_call(argv) || !all_fit_system_call(added))
    return invalid_argument();
  Pipe lifeline;
  Pipe answer;
  if (const int error = lifeline.open(); error != 0)
    return fail(os_error_text(error));
  if (const int error = answer.open(); error != 0)
    return fail(os_error_text(error));
  Result<pid_t, int> pid =
      spawn_child_with_streams(program, std::move(argv),
                               {.input = lifeline.read_end(), .output = answer.write_end()}, added);
  if (!pid)
    return fail(os_error_text(pid.error()));
  // Only the child holds these ends now: its end of the answer closes when it is done.
  lifeline.close_read_end();
  answer.close_write_end();
  std::optional<std::string> output = read_bounded(answer.read_end(), output_limit);
  if (!output)
    ::kill(*pid, SIGKILL);
  lifeline.close_write_end();
  return ProgramReply{.exit_code = wait_for_exit(*pid), .output = std::move(output)};
}

}  // namespace

Result<ProgramReply> ask_program(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 std::size_t output_limit) {
  return ask(program, program, arguments, {}, output_limit);
}

Result<ProgramReply> ask_this_program(const std::string& name, const std::string& role,
                                      const std::vector<std::string>& arguments,
                                      std::size_t output_limit) {
  return ask(std::string(kThisProgram), name, arguments, {role}, output_limit);
}

}  // namespace kg::os
