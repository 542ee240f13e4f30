#include "platform/os/memory_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kg::os {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(MemoryFile, OnceSealedNoOneCanChangeIt) {
  auto file = MemoryFile::create("memory file test");
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->append(as_bytes("sealed ")));
  ASSERT_TRUE(file->append(as_bytes("bytes")));
  auto sealed = std::move(*file).seal();
  ASSERT_TRUE(sealed) << sealed.error();
  const int fd = static_cast<int>(sealed->native_handle());
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);

  // Even a descriptor opened anew for writing can neither write, shrink nor grow it.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int writable = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writable, 0);
  EXPECT_EQ(::pwrite(writable, "X", 1, 0), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(::ftruncate(writable, 3), -1);
  EXPECT_EQ(::ftruncate(writable, 100), -1);
  EXPECT_EQ(::fcntl(writable, F_ADD_SEALS, 0), -1);
  ::close(writable);

  std::string content(32, '\0');
  content.resize(static_cast<std::size_t>(::pread(fd, content.data(), content.size(), 0)));
  EXPECT_EQ(content, "sealed bytes");
}

TEST(MemoryFile, AViewReadsTheBytesInPlaceAndGivesWayToTheSeal) {
  auto empty = MemoryFile::create("memory file test");
  ASSERT_TRUE(empty);
  auto nothing = empty->view();
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_TRUE(nothing->empty());

  auto file = MemoryFile::create("memory file test");
  ASSERT_TRUE(file);
  const std::string content(3 * 4096 + 5, 'v');
  ASSERT_TRUE(file->append(as_bytes(content)));
  auto view = file->view();
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(std::string(view->begin(), view->end()), content);
  EXPECT_EQ(file->view()->data(), view->data());
  // The view is complete: the file takes no more bytes.
  EXPECT_EQ(file->append(as_bytes("more")).error(), "Device or resource busy (os error 16)");

  auto sealed = std::move(*file).seal();
  ASSERT_TRUE(sealed) << sealed.error();
  std::string back(content.size() + 1, '\0');
  back.resize(static_cast<std::size_t>(
      ::pread(static_cast<int>(sealed->native_handle()), back.data(), back.size(), 0)));
  EXPECT_EQ(back, content);
}

}  // namespace
}  // namespace kg::os
