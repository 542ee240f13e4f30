#include "platform/os/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kg::os {
namespace {

class Registry : public ::testing::Test {
 protected:
  testing::TempDir config_;
  testing::ScopedEnv env_;
  void SetUp() override { env_.set("XDG_CONFIG_HOME", config_.str()); }
};

TEST_F(Registry, MissingKeyOrValueIsFileNotFound) {
  auto missing = RegistryKey::open_current_user("Software\\Nobody", kKeyRead);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kErrorFileNotFound);

  const std::vector<std::uint8_t> data = {1, 2};
  ASSERT_TRUE(set_registry_value("Software\\A\\B", "other", kRegBinary, data));
  auto key = RegistryKey::open_current_user("Software\\A\\B", kKeyRead);
  ASSERT_TRUE(key);
  std::vector<std::uint8_t> buffer(16);
  EXPECT_EQ(key->query_value("", buffer).status, kErrorFileNotFound);
  EXPECT_FALSE(RegistryKey::open_current_user("Software\\..\\A", kKeyRead));
}

TEST_F(Registry, QueryReportsTypeAndSizeAndAsksForMoreRoom) {
  std::vector<std::uint8_t> value(3000);
  for (std::size_t i = 0; i < value.size(); ++i)
    value[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(set_registry_value("Software\\KesselGrint\\KesselGrint", "", kRegSz, value));
  auto key = RegistryKey::open_current_user("Software\\KesselGrint\\KesselGrint", kKeyRead);
  ASSERT_TRUE(key);

  std::vector<std::uint8_t> buffer(2048);
  RegistryQuery small = key->query_value("", buffer);
  EXPECT_EQ(small.status, kErrorMoreData);
  EXPECT_EQ(small.size, 3000u);

  buffer.resize(small.size);
  RegistryQuery whole = key->query_value("", buffer);
  EXPECT_EQ(whole.status, kErrorSuccess);
  EXPECT_EQ(whole.type, kRegSz);
  EXPECT_EQ(whole.size, 3000u);
  EXPECT_EQ(buffer, value);
}

// A value file is read only as far as the caller's buffer takes it: the size that a query reports
// comes from the file's size, and a file whose data no 32-bit size can name holds no value. Each
// file here is sparse, so none of them fills the disk.
TEST_F(Registry, ValueFilesAreReadWithinTheCallersBuffer) {
  const std::vector<std::uint8_t> type = {kRegSz, 0, 0, 0};
  ASSERT_TRUE(set_registry_value("Software\\Big", "", kRegSz, type));
  const std::filesystem::path value =
      config_.path() / "kesselgrint/registry/HKEY_CURRENT_USER/Software/Big/@";
  auto key = RegistryKey::open_current_user("Software\\Big", kKeyRead);
  ASSERT_TRUE(key);
  std::vector<std::uint8_t> buffer(2048);

  ASSERT_EQ(::truncate(value.c_str(), 4 + (off_t{64} << 20)), 0);
  const RegistryQuery big = key->query_value("", buffer);
  EXPECT_EQ(big.status, kErrorMoreData);
  EXPECT_EQ(big.type, kRegSz);
  EXPECT_EQ(big.size, std::uint32_t{64} << 20);

  ASSERT_EQ(::truncate(value.c_str(), 4 + (off_t{1} << 32) + 10), 0);
  EXPECT_EQ(key->query_value("", buffer).status, kErrorFileNotFound);

  // Neither a FIFO (which would block a plain open) nor a folder at the name is a value.
  std::filesystem::remove(value);
  ASSERT_EQ(::mkfifo(value.c_str(), 0600), 0);
  EXPECT_EQ(key->query_value("", buffer).status, kErrorFileNotFound);
  std::filesystem::remove(value);
  std::filesystem::create_directory(value);
  EXPECT_EQ(key->query_value("", buffer).status, kErrorFileNotFound);
}

}  // namespace
}  // namespace kg::os
