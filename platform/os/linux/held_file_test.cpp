// A staged installer's file: written without following links, held and read back.
#include "platform/os/held_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

// The span points into the string's own storage and is used within the same expression that makes
// it.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(HeldFile, WritesWithoutFollowingALinkAndReadsBack) {
  testing::TempDir dir;
  const std::string victim = dir.write("victim", "precious");
  const fs::path planted = dir.path() / "planted";
  fs::create_symlink(victim, planted);
  // O_NOFOLLOW makes both the write and the open fail at a planted link with ELOOP, so the 8-byte
  // victim is never touched.
  EXPECT_EQ(write_program_file(planted.string(), as_bytes("evil")).error(),
            "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(HeldFile::open(planted.string()).error(),
            "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(fs::file_size(victim), 8u);

  // The old, longer content goes with O_TRUNC, and fchmod gives the file mode 0700 whatever it had
  // before, hence owner_exec below.
  const std::string path = dir.write("staged", "an older and longer content");
  std::string content(300'000, 'x');
  // One differing byte shows that the content comes back in order, not only at its length.
  content[123'456] = 'y';
  ASSERT_TRUE(write_program_file(path, as_bytes(content)));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  auto held = HeldFile::open(path);
  ASSERT_TRUE(held);
  std::string back;
  std::vector<std::uint8_t> block(70'000);
  // With 70,000-byte blocks, 300,000 bytes take at least five reads before the zero that ends the
  // loop.
  for (std::size_t n; (n = *held->read(block)) > 0;)
    back.append(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  EXPECT_EQ(back, content);
  EXPECT_EQ(HeldFile::open((dir.path() / "missing").string()).error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kg::os
