// The folder and then the program in it are opened (O_PATH: nothing of them is read, and no
// special file's open can block), their owners are read from those descriptors, and the child
// changes to the folder's descriptor and runs the program's (spawn_child_from).
#include "platform/os/folder_program_start.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/linux/descriptor.h"
#include "platform/os/linux/ownership.h"
#include "platform/os/linux/reaped_child.h"
#include "platform/os/linux/spawn.h"
#include "platform/os/linux/system_path.h"
#include "platform/os/os_error.h"
#include "platform/os/path_text.h"

namespace kg::os {
namespace {

// What is open at `fd`, when it belongs to this process's user or root; else the error.
Result<struct stat> of_user_or_root(const Descriptor& fd) {
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0)
    return fail(last_os_error_text());
  if (of_another_user(info))
    return fail(std::string(kProgramOfAnotherUser));
  return info;
}

}  // namespace

Status start_detached_in_folder(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& arguments) {
  if (!fits_system_call(folder) || !fits_system_call(name) || !all_fit_system_call(arguments))
    return invalid_argument();
  const Descriptor at(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (Result<struct stat> checked = of_user_or_root(at); !checked)
    return fail(checked.error());
  const Descriptor program(::openat(at.get(), name.c_str(), O_PATH | O_CLOEXEC));
  const Result<struct stat> checked = of_user_or_root(program);
  if (!checked)
    return fail(checked.error());
  if (!S_ISREG(checked->st_mode))
    return fail(os_error_text(EACCES));
  // The program's own name, as a start by path would give it.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(join_path(folder, name), error);
  if (error)
    return fail(os_error_text(error.value()));
  std::vector<std::string> argv = {path.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return start_reaped([&] { return spawn_child_from(program.get(), std::move(argv), at.get()); });
}

}  // namespace kg::os
