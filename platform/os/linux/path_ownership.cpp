// The way to a path is walked one name at a time, each opened (O_PATH, never following a link)
// in the folder opened before it, from / (or the current folder for a relative path), so that
// what is judged is what the walk holds open and no name along it can be swapped midway. A link
// is judged by its own owner and then followed by hand: its target's names take its place,
// from / for an absolute target and from the folder that holds the link otherwise.
#include "platform/os/path_ownership.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "platform/os/linux/descriptor.h"
#include "platform/os/linux/ownership.h"
#include "platform/os/linux/system_path.h"

namespace kg::os {
namespace {

// As many links as the kernel follows for one path.
constexpr int kMaxLinks = 40;

// The names of `path` in front of `rest`, in their order.
void put_in_front(std::string_view path, std::deque<std::string>& rest) {
  std::deque<std::string> names;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find('/'), path.size());
    if (const std::string_view name = path.substr(0, end); !name.empty() && name != ".")
      names.emplace_back(name);
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  rest.insert(rest.begin(), names.begin(), names.end());
}

Descriptor open_start(std::string_view path) {
  return Descriptor(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

bool another_user_holds(const std::string& path) {
  if (!fits_system_call(path))
    return false;
  Descriptor at = open_start(path);
  std::deque<std::string> rest;
  put_in_front(path, rest);
  int links = 0;
  while (at.valid() && !rest.empty()) {
    Descriptor next(::openat(at.get(), rest.front().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid())
      return false;
    rest.pop_front();
    struct stat info {};
    if (::fstat(next.get(), &info) != 0)
      return false;
    if (!S_ISLNK(info.st_mode)) {
      at = std::move(next);
      continue;
    }
    if (of_another_user(info))
      return true;
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(next.get(), "", target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target || ++links > kMaxLinks)
      return false;
    const std::string_view text(target, static_cast<std::size_t>(length));
    if (text.starts_with('/'))
      at = open_start(text);
    put_in_front(text, rest);
  }
  struct stat info {};
  return at.valid() && ::fstat(at.get(), &info) == 0 && of_another_user(info);
}

}  // namespace kg::os
