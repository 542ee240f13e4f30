// Another user who makes a folder at a name and removes it again, over and over, in several
// processes at once: whoever makes the name and then looks at it finds it changed now and then.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace kg::testing {

class NameRacer {
 public:
  // Starts the processes as `user` (only root can); each ends by itself after two minutes at the
  // latest, and when the process that started it ends.
  NameRacer(const std::filesystem::path& name, uid_t user, int processes = 4);
  // Stops them all.
  ~NameRacer();
  NameRacer(const NameRacer&) = delete;
  NameRacer& operator=(const NameRacer&) = delete;

  // Whether every process runs (so far).
  bool running() const;

 private:
  std::vector<pid_t> pids_;
};

// Removes what `user` has in `folder`, as a cleaner of /tmp does, while others may make and
// remove names there: what goes away meanwhile is left alone.
void remove_entries_of(uid_t user, const std::filesystem::path& folder);

}  // namespace kg::testing
