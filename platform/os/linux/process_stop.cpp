// A Windows image name is the file name of the program a process runs. Here that is the file
// name of the target of /proc/<pid>/exe, compared whole: the kernel's process name
// (/proc/<pid>/comm) keeps only 15 bytes, so "kesselgrint.exe-helper" would pass for
// "kesselgrint.exe". A program whose file has been deleted or replaced while it runs still runs
// under that name; the kernel marks its link " (deleted)". A script runs as its interpreter, as
// a Windows script runs as its host program. SIGKILL is the forced end; it reaches only the
// processes that this user may signal.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os/process_stop.h"

namespace kg::os {
namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

// The file name of the program that the process runs; empty when it cannot be read.
std::string program_file_name(const std::string& pid) {
  const std::string link = "/proc/" + pid + "/exe";
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) == target.size())
    return "";
  target.resize(static_cast<std::size_t>(length));
  if (target.ends_with(kDeletedMark))
    target.resize(target.size() - kDeletedMark.size());
  return target.substr(target.rfind('/') + 1);
}

}  // namespace

void kill_processes_named(std::string_view name) {
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr)
    return;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == self)
      continue;
    if (program_file_name(entry->d_name) == name)
      ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  ::closedir(proc);
}

}  // namespace kg::os
