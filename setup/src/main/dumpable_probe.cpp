// A library for a test, loaded into the program ahead of all others (LD_PRELOAD). Its
// constructor, the first code of any library to run, writes whether the process is dumpable
// then (prctl PR_GET_DUMPABLE: "0" or "1") and whether the folder dialog's variable is still in
// its environment ("set" or "unset") to the file that KG_DUMPABLE_RECORD names, and ends the
// process before the program's own start-up.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::constructor]] void record_dumpable() {
  const char* record = std::getenv("KG_DUMPABLE_RECORD");
  FILE* out = record != nullptr ? std::fopen(record, "w") : nullptr;
  if (out == nullptr)
    ::_exit(2);
  std::fprintf(out, "%d %s\n", ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),
               std::getenv("KESSELGRINT_FOLDER_DIALOG") != nullptr ? "set" : "unset");
  ::_exit(std::fclose(out) == 0 ? 0 : 2);
}

}  // namespace
