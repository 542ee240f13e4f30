#include "setup/src/install/download_hashing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "setup/src/install/download.h"
#include "tests/support/minisign_tool.h"
#include "tests/support/temp_dir.h"

namespace kg::setup {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A download of a few hashing stretches and an odd tail, and its prehashed signature as the
// manifest carries it.
class DownloadHashingTest : public ::testing::Test {
 protected:
  DownloadHashingTest() {
    std::mt19937 random(7);
    data_.resize((3 << 20) + 4099);
    std::generate(data_.begin(), data_.end(), [&] { return static_cast<char>(random()); });
    signature_text_ = testing::base64_encode(
        testing::minisign_sign(dir_.write("KesselGrintInstaller.exe", data_)));
  }

  // What the check answers when `stored` goes into a memory file in blocks of the sizes of
  // `blocks`, taken in turn, with the hashing told after each block how far the file holds it (or
  // told at most `told`), and the sealed file is then decided over.
  std::string check_stored(const std::string& stored, const std::vector<std::size_t>& blocks,
                           std::uint64_t told = kMaxInstallerSize) {
    DownloadCheck check(key_text_, signature_text_);
    EXPECT_TRUE(check.hashes_blocks());
    Result<os::MemoryFile> file = os::MemoryFile::create("download hashing test");
    EXPECT_TRUE(file) << file.error();
    Result<DownloadHashing> hashing = DownloadHashing::start(check, *file, kMaxInstallerSize);
    EXPECT_TRUE(hashing) << hashing.error();
    std::size_t at = 0;
    for (std::size_t i = 0; at < stored.size(); ++i) {
      const std::size_t size = std::min(blocks[i % blocks.size()], stored.size() - at);
      EXPECT_TRUE(file->append(as_bytes(std::string_view(stored).substr(at, size))));
      at += size;
      hashing->stored(std::min<std::uint64_t>(at, told));
    }
    os::MemoryFileWindow window = std::move(*hashing).finish();
    Result<os::SealedMemoryFile> sealed = std::move(*file).seal();
    EXPECT_TRUE(sealed) << sealed.error();
    sealed->read_through(std::move(window));
    const Result<std::span<const std::uint8_t>> view = sealed->view();
    EXPECT_TRUE(view) << view.error();
    const Status status = std::move(check).finish(*view);
    return status ? "" : status.error();
  }

  testing::TempDir dir_;
  const std::string key_text_ =
      testing::base64_encode(testing::read_file(testing::test_public_key_file()));
  std::string data_;
  std::string signature_text_;
};

TEST_F(DownloadHashingTest, TheBytesHashedWhereTheyAreStoredAreTheBytesSigned) {
  std::string changed = data_;
  changed[(2 << 20) + 1] ^= 0x10;
  const std::string damaged(kDamagedDownload);
  struct Case {
    std::string name;
    std::string stored;
    std::vector<std::size_t> blocks;
    std::uint64_t told;
    std::string answer;
  };
  const std::vector<Case> cases = {
      // Blocks that end inside pages and inside the hashing's stretches.
      {"uneven blocks", data_, {1, 4095, 16384, 70001, 3, 16384}, kMaxInstallerSize, ""},
      {"one block", data_, {data_.size()}, kMaxInstallerSize, ""},
      {"a changed byte", changed, {16384}, kMaxInstallerSize, damaged},
      {"a truncated download",
       data_.substr(0, data_.size() - 1),
       {16384},
       kMaxInstallerSize,
       damaged},
      {"a longer download", data_ + "x", {16384}, kMaxInstallerSize, damaged},
      // A file that holds more than was hashed is not taken for the bytes hashed.
      {"the last block not told", data_, {16384}, data_.size() - 1, damaged},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_stored(c.stored, c.blocks, c.told), c.answer) << c.name;
}

}  // namespace
}  // namespace kg::setup
