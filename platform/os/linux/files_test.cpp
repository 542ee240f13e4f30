#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/os/detached_process.h"
#include "platform/os/file_lock.h"
#include "platform/os/os_error.h"
#include "tests/support/bounded_child.h"
#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

TEST(Files, EntryKindFollowsLinks) {
  testing::TempDir dir;
  const std::string folder = dir.mkdir("folder");
  const std::string file = dir.write("file.txt", "x");
  fs::create_directory_symlink(folder, dir.path() / "link-to-folder");
  fs::create_symlink(dir.path() / "missing", dir.path() / "dangling");

  EXPECT_EQ(*entry_kind(folder), EntryKind::directory);
  EXPECT_EQ(*entry_kind(file), EntryKind::file);
  EXPECT_EQ(*entry_kind((dir.path() / "link-to-folder").string()), EntryKind::directory);
  EXPECT_EQ(*entry_kind("/dev/null"), EntryKind::other);
  auto dangling = entry_kind((dir.path() / "dangling").string());
  ASSERT_FALSE(dangling);
  EXPECT_EQ(dangling.error(), "No such file or directory (os error 2)");
}

TEST(Files, CreateEmptyFileTruncatesButNeverFollowsALink) {
  testing::TempDir dir;
  const std::string leftover = dir.write("leftover", "old content");
  ASSERT_TRUE(create_empty_file(leftover));
  EXPECT_EQ(fs::file_size(leftover), 0u);

  const std::string victim = dir.write("victim", "precious");
  const fs::path planted = dir.path() / "planted";
  fs::create_symlink(victim, planted);
  EXPECT_FALSE(create_empty_file(planted.string()));
  EXPECT_EQ(fs::file_size(victim), 8u);

  ASSERT_TRUE(remove_file(planted.string()));
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_FALSE(remove_file(planted.string()));
}

// A named pipe at the name that nobody reads would keep the open waiting for a reader.
TEST(Files, CreateEmptyFileNeverWaitsForAReader) {
  testing::TempDir dir;
  const std::string pipe = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int code = testing::run_in_capped_child(
      [&] {
        const Status created = create_empty_file(pipe);
        return !created && created.error() == "No such device or address (os error 6)" ? 0 : 1;
      },
      std::size_t{64} << 20);
  EXPECT_EQ(code, 0) << testing::child_end_text(code);
}

TEST(Files, FreeSpaceAndWholeFile) {
  testing::TempDir dir;
  auto free = free_space_for_caller(dir.str());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(free_space_for_caller((dir.path() / "missing").string()));

  const std::string file = dir.write("data", std::string("a\0b", 3));
  EXPECT_EQ(*read_whole_file(file, 3), std::string("a\0b", 3));
  EXPECT_FALSE(read_whole_file((dir.path() / "missing").string(), 3));
}

// Only a regular file is read, and only up to the caller's bound, whatever its reported size:
// a named pipe would wait for a writer for ever, /dev/zero and a large sparse file would fill
// the memory. Each read runs in a child with a time limit and 512 MiB of room, which a read
// without bound would use up.
TEST(Files, ReadWholeFileReadsRegularFilesUpToTheBound) {
  testing::TempDir dir;
  const std::string pipe = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zeros");
  const std::string sparse = dir.write("sparse");
  ASSERT_EQ(::truncate(sparse.c_str(), off_t{4} << 30), 0);
  const std::string large = dir.write("large", std::string(100000, 'x'));
  const std::string too_large = "File too large (os error 27)";
  const std::string refused = "Invalid argument (os error 22)";
  struct Case {
    std::string path;
    std::size_t bound;
    std::string expected;  // the content, or the error text
  };
  const std::vector<Case> cases = {
      {pipe, 1 << 20, refused},
      {(dir.path() / "zeros").string(), 1 << 20, refused},
      {dir.str(), 1 << 20, refused},
      {sparse, std::size_t{64} << 20, too_large},
      {large, 100000, std::string(100000, 'x')},
      {large, 99999, too_large},
      // /proc's files report a size of 0: they are read to their end, within the bound.
      {"/proc/self/mountinfo", 10, too_large},
  };
  for (const Case& c : cases) {
    const int code = testing::run_in_capped_child(
        [&] {
          const Result<std::string> read = read_whole_file(c.path, c.bound);
          return (read ? *read : read.error()) == c.expected ? 0 : 1;
        },
        std::size_t{512} << 20);
    EXPECT_EQ(code, 0) << c.path << " within " << c.bound
                       << " bytes: " << testing::child_end_text(code);
  }
  const Result<std::string> mounts = read_whole_file("/proc/self/mountinfo", 16 << 20);
  ASSERT_TRUE(mounts);
  EXPECT_TRUE(mounts->find(" - ") != std::string::npos && mounts->ends_with('\n')) << *mounts;
}

template <class T>
Status without_value(const Result<T>& result) {
  if (result)
    return {};
  return fail(result.error());
}

// The system calls end a path at its first NUL: each call would act on the text before it,
// an existing folder or file here. Every call refuses the whole text instead and touches
// nothing.
TEST(Files, APathWithANulIsAnInvalidArgument) {
  testing::TempDir dir;
  const std::string file = dir.write("file", "content");
  const std::string nul("\0/x", 3);
  const std::vector<std::pair<std::string, std::function<Status()>>> calls = {
      {"entry_kind", [&] { return without_value(entry_kind(dir.str() + nul)); }},
      {"create_empty_file", [&] { return create_empty_file(dir.str() + "/new" + nul); }},
      {"remove_file", [&] { return remove_file(file + nul); }},
      {"free_space_for_caller",
       [&] { return without_value(free_space_for_caller(dir.str() + nul)); }},
      {"read_whole_file", [&] { return without_value(read_whole_file(file + nul, 100)); }},
      {"FileLock", [&] { return without_value(FileLock::try_acquire(dir.str() + "/lock" + nul)); }},
      {"program",
       [&] {
         return start_detached({"/bin/true" + nul, {}, std::nullopt});
       }},
      {"working folder",
       [&] {
         return start_detached({"/bin/true", {}, dir.str() + nul});
       }},
      {"argument",
       [&] {
         return start_detached({"/bin/true", {"a" + nul}, std::nullopt});
       }},
  };
  for (const auto& [name, call] : calls) {
    const Status outcome = call();
    ASSERT_FALSE(outcome) << name;
    EXPECT_EQ(outcome.error(), "Invalid argument (os error 22)") << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::file_size(file), 7u);
  EXPECT_FALSE(find_program("true" + nul));
}

TEST(OsError, MessageAndCode) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace kg::os
