// What another program of the same user can do to the staged installer once the install has
// read it back: write a program of its own into the file, or put one at the file's name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kg::testing {

struct StagedFileChange {
  std::string what;
  // Makes the file at `staged` hold `program`, as that other program would; false when it
  // could not.
  std::function<bool(const std::filesystem::path& staged, const std::string& program)> make;
};

std::vector<StagedFileChange> staged_file_changes();

}  // namespace kg::testing
