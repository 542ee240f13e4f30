// Programs run from a sealed memory file on Linux, through a descriptor that names the open file
// itself, whose bytes no one can change (program_descriptor.h), so the program that runs is the
// one that was sealed.
//
// A plain start runs the program from the child's own copy of the descriptor (spawn.h): this
// process is shut to other processes of the user (process_shield.h), its own child included, so
// the child could not open this process's /proc/<pid>/fd/<n>. The start closes that copy, so the
// program and whatever it starts hold nothing of the download; a script keeps it for its
// interpreter.
//
// The elevated start hands the descriptor to pkexec as pkexec's own descriptor 3 and names the
// program /proc/self/fd/3, a path pkexec may check and open as the user. pkexec asks the user,
// marks every descriptor past the standard ones close-on-exec and runs the program in its own
// place (exec), so nothing of the download stays open in the program either. A script cannot run
// that way (its interpreter finds /proc/self/fd/3 closed), so a script is refused before anything
// is asked, as is a program that cannot be made ready to run: every failure of the elevated start
// counts as refused rights. pkexec ends with 126 when the user refuses and 127 when it cannot ask
// or cannot start the program, codes that the program itself may end with as well. The two are
// told apart by the name the ended child carries: it still has the helper's name when the helper
// never started the program. The child is looked at before it is reaped, so its process id
// cannot be taken by another.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/awaited_process.h"
#include "platform/os/files.h"
#include "platform/os/linux/program_descriptor.h"
#include "platform/os/linux/spawn.h"
#include "platform/os/linux/system_path.h"
#include "platform/os/os_error.h"

namespace kg::os {
namespace {

constexpr std::uint32_t kHelperRefused = 126;
constexpr std::uint32_t kHelperFailed = 127;
// The kernel keeps the first 15 bytes of a program's file name as the process's name.
constexpr std::size_t kProcessNameLength = 15;
// Where pkexec finds the program it is handed.
constexpr const char* kHandedProgramPath = "/proc/self/fd/3";

// Whether the file starts with "#!", the mark of a script the kernel runs through an interpreter.
bool is_script(const SealedMemoryFile& program) {
  char start[2] = {};
  return ::pread(static_cast<int>(program.native_handle()), start, sizeof start, 0) ==
             static_cast<ssize_t>(sizeof start) &&
         start[0] == '#' && start[1] == '!';
}

// A process's name in /proc/<pid>/comm: at most 15 bytes and a line feed, with room for the
// longer names a kernel may give.
constexpr std::size_t kMostNameBytes = 256;

// The name of an ended child that is not reaped yet; none when it cannot be read.
std::optional<std::string> ended_child_name(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR)
      return std::nullopt;
  }
  Result<std::string> name =
      read_whole_file("/proc/" + std::to_string(pid) + "/comm", kMostNameBytes);
  if (!name)
    return std::nullopt;
  if (name->ends_with('\n'))
    name->pop_back();
  return std::move(*name);
}

}  // namespace

Result<std::uint32_t> run_program_and_wait(const SealedMemoryFile& program,
                                           const std::string& shown_path,
                                           const std::vector<std::string>& arguments) {
  if (!fits_system_call(shown_path) || !all_fit_system_call(arguments))
    return invalid_argument();
  Result<ProgramDescriptor> descriptor = ProgramDescriptor::open(program);
  if (!descriptor)
    return fail(descriptor.error());
  std::vector<std::string> argv{shown_path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Result<pid_t, int> pid = spawn_child_from(descriptor->get(), std::move(argv));
  if (!pid)
    return fail(os_error_text(pid.error()));
  return wait_for_exit(*pid);
}

Result<std::optional<std::uint32_t>> run_program_elevated_and_wait(
    const SealedMemoryFile& program, const std::vector<std::string>& arguments,
    const ElevationSettings& elevation) {
  if (!fits_system_call(elevation.helper) || !all_fit_system_call(arguments))
    return invalid_argument();
  const std::optional<std::uint32_t> refused;
  if (is_script(program))
    return refused;
  Result<ProgramDescriptor> descriptor = ProgramDescriptor::open(program);
  if (!descriptor)
    return refused;
  std::vector<std::string> argv{elevation.helper, kHandedProgramPath};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Result<pid_t, int> pid =
      spawn_child_handing(elevation.helper, std::move(argv), descriptor->get());
  if (!pid)
    return refused;
  const std::optional<std::string> name = ended_child_name(*pid);
  const std::uint32_t code = wait_for_exit(*pid);
  if (code != kHelperRefused && code != kHelperFailed)
    return std::optional<std::uint32_t>(code);
  // Without the name (a /proc that hides other users' processes) both codes count as refused.
  const std::string helper_name =
      std::filesystem::path(elevation.helper).filename().string().substr(0, kProcessNameLength);
  if (!name || *name == helper_name)
    return refused;
  return std::optional<std::uint32_t>(code);
}

}  // namespace kg::os
