// $TMPDIR (else /tmp) joined with "kesselgrint-<uid>", mode 0700. Nothing is ever created
// directly in the world-writable folder but the user's own folders: a link or another user's
// folder at the name is never used, since whoever put it there could plant or read files in it.
// Another user can take the name first, though, which Windows, where every user's temporary
// folder is private, never allows, or make and remove a folder there over and over; so then the
// process makes a folder of its own with a fresh random name beside it
// ("kesselgrint-<uid>-XXXXXX", by mkdtemp, which no one can have taken before), and keeps it for
// every later use.
//
// Claims that must bind all of the user's copies cannot live there, since TMPDIR may differ from
// one copy to the next, nor anywhere another user can take a name. They live in "kesselgrint" in
// $XDG_RUNTIME_DIR, the user's own runtime folder that the session manager makes for every
// session of the user alike (owned by the user, mode 0700, emptied when the user's last session
// ends), and without one in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/os/os_error.h"
#include "platform/os/path_text.h"
#include "platform/os/temp_folder.h"

namespace kg::os {
namespace {

constexpr std::string_view kSystemTempFolder = "/tmp";

std::string absolute_env_folder(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

std::string user_folder_name() {
  return "kesselgrint-" + std::to_string(::geteuid());
}

// What became of making a folder private to the user.
struct Claim {
  int error = 0;       // 0 when the folder is the user's own, with mode 0700
  bool taken = false;  // the name is held by a link, by something that is not a folder, by
                       // another user's folder, or by whoever keeps changing what is there
};

// How often the name is tried again when what was there at the mkdir is gone when it is looked
// at (another user making and removing a folder at the name over and over); after that the name
// counts as taken, and the stand-in serves.
constexpr int kClaimTries = 4;

// Checks what `object` (a descriptor of what is at the name) is, and closes it to others when it
// is the user's own folder. Through the descriptor both reach one object, whatever takes the
// name meanwhile, and the change of mode never follows a link.
Claim claim_object(int object) {
  struct stat info {};
  if (::fstat(object, &info) != 0)
    return {.error = errno};
  if (!S_ISDIR(info.st_mode))
    return {.error = ENOTDIR, .taken = true};
  if (info.st_uid != ::geteuid())
    return {.error = EACCES, .taken = true};
  // A descriptor that only names an object (O_PATH) cannot change its mode; its link in
  // /proc/self/fd reaches the object itself.
  const std::string self = "/proc/self/fd/" + std::to_string(object);
  if ((info.st_mode & 077) != 0 && ::chmod(self.c_str(), 0700) != 0)
    return {.error = errno};
  return {};
}

Claim claim_private_folder(const std::string& folder) {
  for (int tries = 0; tries < kClaimTries; ++tries) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return {.error = errno};
    // What is at the name, as an object only (O_PATH): a link itself rather than what it leads
    // to, nothing that reacts to an open (a FIFO, a device), and no right to read it needed.
    const int object = ::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (object >= 0) {
      const Claim claim = claim_object(object);
      ::close(object);
      return claim;
    }
    if (errno != ENOENT)
      return {.error = errno};
    // Gone since the mkdir: whoever held the name has let it go.
  }
  return {.error = ENOENT, .taken = true};
}

// The folder that stands in for `taken` in this process: made once, with a fresh name beside it,
// and made afresh when it is gone or no longer the user's own.
Result<std::string> stand_in_for(const std::string& taken) {
  static std::mutex lock;
  static std::map<std::string, std::string> stand_ins;
  const std::lock_guard<std::mutex> hold(lock);
  if (auto made = stand_ins.find(taken); made != stand_ins.end()) {
    if (claim_private_folder(made->second).error == 0)
      return made->second;
    stand_ins.erase(made);
  }
  std::string pattern = taken + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    return fail(last_os_error_text());
  return stand_ins.emplace(taken, name.data()).first->second;
}

// The user's home: $HOME when it is absolute, else the home the user database names.
std::string home_folder() {
  if (std::string home = absolute_env_folder("HOME"); !home.empty())
    return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

Result<std::string> user_cache_folder() {
  if (std::string cache = absolute_env_folder("XDG_CACHE_HOME"); !cache.empty())
    return cache;
  const std::string home = home_folder();
  if (home.empty())
    return fail(os_error_text(ENOENT));
  const std::string cache = join_path(home, ".cache");
  if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(last_os_error_text());
  return cache;
}

}  // namespace

Result<std::string> user_private_folder(const std::string& parent, std::string_view name) {
  const std::string folder = join_path(parent, name);
  if (const Claim claim = claim_private_folder(folder); claim.error != 0)
    return fail(os_error_text(claim.error));
  return folder;
}

Result<std::string> user_temp_folder() {
  const std::string tmpdir = absolute_env_folder("TMPDIR");
  const std::string folder =
      join_path(tmpdir.empty() ? std::string(kSystemTempFolder) : tmpdir, user_folder_name());
  const Claim claim = claim_private_folder(folder);
  if (claim.taken)
    return stand_in_for(folder);
  if (claim.error != 0)
    return fail(os_error_text(claim.error));
  return folder;
}

Result<std::string> user_lock_folder() {
  const std::string runtime_dir = absolute_env_folder("XDG_RUNTIME_DIR");
  if (!runtime_dir.empty()) {
    if (Result<std::string> folder = user_private_folder(runtime_dir, "kesselgrint"))
      return folder;
  }
  Result<std::string> cache = user_cache_folder();
  if (!cache)
    return cache;
  return user_private_folder(*cache, "kesselgrint");
}

}  // namespace kg::os
