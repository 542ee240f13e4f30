// A fresh folder for one test, removed with everything in it afterwards; and environment
// variables set for one test and restored afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kg::testing {

class TempDir {
 public:
  // Made in the temporary folder ($TMPDIR, else /tmp), or in `parent`.
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Creates a file (and its folders) with the given content; returns its path.
  std::string write(const std::string& relative, const std::string& content = "") const;
  std::string mkdir(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // nullopt unsets the variable.
  ScopedEnv& set(const std::string& name, std::optional<std::string> value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kg::testing
