// A program for detached_process_test: writes where find_program finds the name it is given, as
// seen from the folder that this copy of it lies in; nothing when the name is found nowhere.
#include <cstdio>

#include "platform/os/detached_process.h"

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  const std::optional<std::string> found = kg::os::find_program(argv[1]);
  if (found)
    std::fputs(found->c_str(), stdout);
  return 0;
}
