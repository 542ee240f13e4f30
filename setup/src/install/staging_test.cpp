/*
 * Tests staging of the installer on disk and the check of an installer's outcome. Each staging
 * test builds a download as a sealed memory file from generated bytes, stages or holds it at a
 * path in a temporary folder, then checks the result, whether the file is there and the error
 * texts. Memory files still open are counted through /proc/self/fd to see that the sealed copies
 * are let go of. A full disk is made in a forked child with its own mount namespace and a 5 MiB
 * tmpfs, and the child reports back through a pipe.
 */
#include "setup/src/install/staging.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "setup/src/install/installer_run.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

namespace fs = std::filesystem;

// 200,000 bytes fit in one 256 KiB read-back block. The pattern i * 31 + 7 is kept to its low
// byte, so i = 1 gives 38 and i = 9 gives 286 - 256 = 30.
std::vector<std::uint8_t> installer_bytes() {
  std::vector<std::uint8_t> bytes(200'000);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return bytes;
}

// A download as the install holds it: the bytes in a sealed memory file.
os::SealedMemoryFile downloaded(std::span<const std::uint8_t> bytes) {
  // The label is what memory_files_labelled counts. EXPECT is used rather than ASSERT because
  // ASSERT can only be used in a function that returns nothing.
  Result<os::MemoryFile> file = os::MemoryFile::create("staging test");
  EXPECT_TRUE(file && file->append(bytes));
  Result<os::SealedMemoryFile> sealed = std::move(*file).seal();
  EXPECT_TRUE(sealed) << sealed.error();
  return std::move(*sealed);
}

// How many memory files labelled `label` the process holds open.
int memory_files_labelled(std::string_view label) {
  int count = 0;
  std::error_code ignored;
  // A descriptor that can't be read is skipped through the ignored error code, and its empty link
  // text counts nothing.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ignored))
    count += fs::read_symlink(entry.path(), ignored)
                 .string()
                 .starts_with("/memfd:" + std::string(label));
  return count;
}

std::string content_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child process with a mount namespace of its own, in which a 5 MiB tmpfs is
// mounted at `folder`. The result is the text that `body` returns, or "skip: " and the reason
// why no such file system could be had.
std::string with_small_file_system(const std::string& folder,
                                   const std::function<std::string()>& body) {
  // The child's outcome comes back as text through this pipe, because the child's gtest
  // expectations don't reach the parent.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0)
    return std::string("skip: no pipe: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string outcome;
    // Making the whole tree private first keeps the tmpfs mount inside the child's namespace, so
    // the folder outside is left as it was.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=5m") != 0) {
      outcome = std::string("skip: no tmpfs could be mounted: ") + std::strerror(errno);
    } else {
      outcome = body();
    }
    // _exit skips the exit handlers and gtest teardown that the forked copy inherited.
    const ssize_t written = ::write(pipe_ends[1], outcome.data(), outcome.size());
    ::_exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    outcome.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return outcome;
}

TEST(StageInstaller, ReplacesALeftoverAndHoldsTheFileUntilReleased) {
  testing::TempDir dir;
  // A leftover file already sits at the path, so staging has to replace it.
  const std::string path = dir.write("KesselGrint_1.4.2_installer.exe", "leftover of a failed run");
  const auto bytes = installer_bytes();
  std::optional<DownloadedInstaller> holder;
  {
    Result<DownloadedInstaller> staged = stage_installer(downloaded(bytes), path);
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_EQ(staged->path(), path);
    EXPECT_EQ(content_of(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_GE(staged->file().native_handle(), 0);
    // The guard moves with its file; the guard left behind releases nothing.
    holder.emplace(std::move(*staged));
  }
  // The moved-from guard went out of scope with the block and the file is still there, so it
  // released nothing.
  EXPECT_TRUE(fs::exists(path));
  release_downloaded_installer(*holder);
  EXPECT_FALSE(fs::exists(path));
  // A second release finds an empty path and empty optionals and does nothing.
  release_downloaded_installer(*holder);

  // A guard that is dropped without a run releases too.
  { auto dropped = stage_installer(downloaded(bytes), path); }
  EXPECT_FALSE(fs::exists(path));

  // The sealed copies are let go of too, though no one waits for that.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // let_go frees the copies on detached threads, so the count is polled every 5 ms for up to 30
  // seconds.
  while (memory_files_labelled("staging test") > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(memory_files_labelled("staging test"), 0);
}

TEST(StageInstaller, AFileChangedAfterTheWriteIsRefusedAndLeftBehind) {
  testing::TempDir dir;
  const auto bytes = installer_bytes();
  const std::string path = (dir.path() / "KesselGrint_latest_installer.exe").string();
  const std::vector<std::pair<std::string, std::function<void(std::fstream&)>>> writers = {
      {"one byte changed", [](std::fstream& f) { f.seekp(100'000), f.put('\x55'); }},
      {"one byte added", [](std::fstream& f) { f.seekp(0, std::ios::end), f.put('\0'); }},
  };
  for (const auto& [what, change] : writers) {
    // Written again on each round, because the last round's change is still in the file.
    ASSERT_TRUE(os::write_program_file(path, bytes));
    {
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      change(file);
    }
    auto held = hold_installer_file(downloaded(bytes), path);
    ASSERT_FALSE(held) << what;
    EXPECT_EQ(held.error(), "the downloaded installer was changed on disk - try again") << what;
    // A refused file is not removed by hold_installer_file.
    EXPECT_TRUE(fs::exists(path)) << what;
  }
  ASSERT_TRUE(os::write_program_file(path, bytes));
  // Every byte that is read back matches, but 199,999 bytes against 200,000 still fails the length
  // comparison.
  fs::resize_file(path, bytes.size() - 1);
  EXPECT_EQ(hold_installer_file(downloaded(bytes), path).error(),
            "the downloaded installer was changed on disk - try again");
}

TEST(StageInstaller, FailuresGiveTheOsText) {
  testing::TempDir dir;
  const auto bytes = installer_bytes();
  // The parent folder doesn't exist, so the write fails. The second case points the path at a
  // folder.
  EXPECT_EQ(stage_installer(downloaded(bytes), (dir.path() / "missing" / "x.exe").string()).error(),
            "No such file or directory (os error 2)");
  const std::string folder = dir.mkdir("a folder");
  EXPECT_EQ(stage_installer(downloaded(bytes), folder).error(), "Is a directory (os error 21)");
}

TEST(StageInstaller, AFullFileSystemKeepsNoPartOfTheInstaller) {
  // Root is needed for unshare and mount.
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a small file system needs root";
  testing::TempDir dir;
  const std::string folder = dir.mkdir("small");
  const std::string path = (fs::path(folder) / "KesselGrint_1.4.2_installer.exe").string();
  const std::string outcome = with_small_file_system(folder, [&] {
    // 8 MiB can't fit in the 5 MiB tmpfs, so the write runs out of space. The test then expects
    // that no part of the file is left at the path.
    const std::vector<std::uint8_t> bytes(8 << 20, 0x5a);
    const Result<DownloadedInstaller> staged = stage_installer(downloaded(bytes), path);
    return (staged ? std::string("staged") : staged.error()) + " | " +
           (fs::exists(path) ? "left" : "gone");
  });
  if (outcome.starts_with("skip: "))
    GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome, "No space left on device (os error 28) | gone");
}

// Checks check_installer_outcome on a table: a failed run passes its error through, a nonzero exit
// code is reported as unsigned decimal, and a zero code needs kesselgrint.exe in the folder.
TEST(InstallerOutcome, ChecksInOrder) {
  testing::TempDir dir;
  const std::string installed = dir.mkdir("installed");
  std::ofstream(fs::path(installed) / "kesselgrint.exe") << "product";
  const std::string linked = dir.mkdir("linked");
  fs::create_symlink(fs::path(installed) / "kesselgrint.exe", fs::path(linked) / "kesselgrint.exe");
  // This creates a directory named kesselgrint.exe. The case uses its parent, so the name is
  // present but is a folder, and the test expects not_installed.
  const std::string folder_only = dir.mkdir("folder-only/kesselgrint.exe");
  const std::string empty = dir.mkdir("empty");
  const std::string not_installed = "KesselGrint wasn't installed - try another location";

  struct Case {
    Result<std::uint32_t> outcome;
    std::string folder;
    std::string answer;  // empty: success
  };
  const std::vector<Case> cases = {
      {fail("administrator permission was not granted"), installed,
       "administrator permission was not granted"},
      {2u, installed, "the installer stopped with code 2"},
      {0xC0000005u, installed, "the installer stopped with code 3221225477"},
      {0xFFFFFFFFu, installed, "the installer stopped with code 4294967295"},
      {0u, empty, not_installed},
      {0u, fs::path(folder_only).parent_path().string(), not_installed},
      {0u, installed, ""},
      {0u, linked, ""},
  };
  for (const Case& c : cases) {
    const Status checked = check_installer_outcome(c.outcome, c.folder);
    EXPECT_EQ(checked ? std::string() : checked.error(), c.answer) << c.folder;
  }
}

}  // namespace
}  // namespace kg::setup
