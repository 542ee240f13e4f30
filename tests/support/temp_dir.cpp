/*
 * Creates a uniquely named test folder with mkdtemp and deletes it, with everything in it, on
 * destruction. ScopedEnv saves each variable's previous value before changing it and restores the
 * saved values on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>

namespace kg::testing {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "kg-test-XXXXXX").string();
  // mkdtemp fills in the six X characters inside the buffer itself, so the pattern must be a
  // writable string.
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Folders a test made read-only must become writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Links to folders are skipped so that permissions, which follow links, never change anything
    // outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  // Removal runs only after every folder is writable again; errors are ignored so the destructor
  // never throws.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file.string();
}

std::string TempDir::mkdir(const std::string& relative) const {
  std::filesystem::create_directories(path_ / relative);
  return (path_ / relative).string();
}

ScopedEnv::~ScopedEnv() {
  // Restoring in reverse leaves a variable set twice with its value from before the first set. For
  // example, if HOME was a and is set to b and then c, it is restored to b and then to a.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

ScopedEnv& ScopedEnv::set(const std::string& name, std::optional<std::string> value) {
  const char* old = std::getenv(name.c_str());
  // A variable that was unset is saved as nullopt, so the destructor unsets it again.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
  return *this;
}

}  // namespace kg::testing
