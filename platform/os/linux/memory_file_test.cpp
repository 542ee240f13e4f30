/*
 * Tests a memory file: it is created, filled by append, then sealed by moving it into seal(),
 * which consumes it. The tests check that a sealed file can be read but not written, resized or
 * sealed further, even through a descriptor opened anew via /proc. They check that views and
 * windows read the bytes in place, and that a sealed file reads through a window only when the
 * window is its own and large enough. The last test opens the file from outside through /proc:
 * bytes written that way before the seal are kept, and an open writable shared mapping makes the
 * seal fail.
 */
#include "platform/os/memory_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kg::os {
namespace {

// Reinterprets the characters as bytes without copying, so the span is valid only while the text
// behind it lives.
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
  // The handle is used below as a plain descriptor for fcntl, for a path under /proc/self/fd and
  // for pread.
  const int fd = static_cast<int>(sealed->native_handle());
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);

  // Even a descriptor opened anew for writing can neither write, shrink nor grow it.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // Opening through /proc gives a new open file with its own access mode, so O_RDWR is granted;
  // the refusals below test the file itself, not this descriptor's mode.
  const int writable = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writable, 0);
  EXPECT_EQ(::pwrite(writable, "X", 1, 0), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(::ftruncate(writable, 3), -1);
  // Both a smaller size (3, under the 12 bytes held) and a larger one (100) must fail.
  EXPECT_EQ(::ftruncate(writable, 100), -1);
  // Even adding no seal at all is refused, so the set of seals is closed as well.
  EXPECT_EQ(::fcntl(writable, F_ADD_SEALS, 0), -1);
  ::close(writable);

  std::string content(32, '\0');
  // The 32-byte buffer is cut to the count pread returns, 12 for "sealed bytes".
  content.resize(static_cast<std::size_t>(::pread(fd, content.data(), content.size(), 0)));
  EXPECT_EQ(content, "sealed bytes");
}

TEST(MemoryFile, TheSealedFileIsReadInPlace) {
  auto empty = MemoryFile::create("memory file test");
  ASSERT_TRUE(empty);
  auto sealed_empty = std::move(*empty).seal();
  ASSERT_TRUE(sealed_empty) << sealed_empty.error();
  auto nothing = sealed_empty->view();
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_TRUE(nothing->empty());

  auto file = MemoryFile::create("memory file test");
  ASSERT_TRUE(file);
  // 3 * 4096 + 5 = 12293 bytes: three full pages and 5 bytes into a fourth.
  const std::string content(3 * 4096 + 5, 'v');
  ASSERT_TRUE(file->append(as_bytes(content)));
  auto sealed = std::move(*file).seal();
  ASSERT_TRUE(sealed) << sealed.error();
  auto view = sealed->view();
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(std::string(view->begin(), view->end()), content);
  // A second call gives the same address, so the bytes are neither copied nor placed anew for each
  // view.
  EXPECT_EQ(sealed->view()->data(), view->data());
}

TEST(MemoryFile, AWindowReadsTheFileInPlaceAsItGrows) {
  auto file = MemoryFile::create("memory file window");
  ASSERT_TRUE(file);
  // The window is taken before anything is written, with room for 1 << 20 bytes.
  auto window = file->window(1 << 20);
  ASSERT_TRUE(window) << window.error();

  // Pieces that end inside pages, so that a page read before is filled up after.
  std::string written;
  // The ends fall at 5, 4095 (one byte short of a page), 4096, 16391 and 36391, so pages read
  // earlier are later filled up.
  for (const std::size_t size : {std::size_t{5}, std::size_t{4090}, std::size_t{1},
                                 std::size_t{3 * 4096 + 7}, std::size_t{20000}}) {
    // The letter comes from the length so far, so neighbouring pieces differ: 'a' at 0, 'f' at 5.
    const std::string piece(size, static_cast<char>('a' + written.size() % 26));
    ASSERT_TRUE(file->append(as_bytes(piece)));
    written += piece;
    const auto read = window->bytes(0, written.size());
    ASSERT_EQ(std::string(read.begin(), read.end()), written) << written.size();
  }
  // The second argument is an end offset, not a length: the result is compared with everything
  // from 4096 on.
  const auto tail = window->bytes(4096, written.size());
  EXPECT_EQ(std::string(tail.begin(), tail.end()), written.substr(4096));

  // It stands in the seal's way no more than it can write, and it outlasts the file.
  void* first_page = const_cast<std::uint8_t*>(window->bytes(0, 1).data());
  EXPECT_EQ(::mprotect(first_page, 4096, PROT_READ | PROT_WRITE), -1);
  EXPECT_EQ(errno, EACCES);
  {
    // The sealed file is destroyed at the end of this block, before the window is read again.
    auto sealed = std::move(*file).seal();
    ASSERT_TRUE(sealed) << sealed.error();
  }
  const auto read = window->bytes(0, written.size());
  EXPECT_EQ(std::string(read.begin(), read.end()), written);
}

TEST(MemoryFile, ASealedFileIsReadThroughTheWindowItWasFilledThroughOnly) {
  // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a lambda that
  // returns a value.
  auto make = [](const std::string& content, std::size_t capacity) {
    auto file = MemoryFile::create("memory file read through");
    EXPECT_TRUE(file);
    auto window = file->window(capacity);
    EXPECT_TRUE(window) << window.error();
    EXPECT_TRUE(file->append(as_bytes(content)));
    auto sealed = std::move(*file).seal();
    EXPECT_TRUE(sealed) << sealed.error();
    return std::pair(std::move(*sealed), std::move(*window));
  };
  auto text = [](SealedMemoryFile& file) {
    const auto view = file.view();
    // A failed view yields its error text, so the comparison fails and shows why.
    return view ? std::string(view->begin(), view->end()) : view.error();
  };
  const std::string content(2 * 4096 + 9, 'w');

  auto [sealed, window] = make(content, 1 << 20);
  // The window's first address is taken before the window is moved into the sealed file.
  const std::uint8_t* through = window.bytes(0, 1).data();
  sealed.read_through(std::move(window));
  EXPECT_EQ(sealed.view()->data(), through);
  EXPECT_TRUE(text(sealed) == content);

  // Another file's window, and one too small for the file, leave the file to its own view.
  auto [other, other_window] = make(std::string(content.size(), 'o'), 1 << 20);
  // This file gets the 'o' file's window instead of its own, and must still read its own 'w'
  // bytes.
  auto [again, unused] = make(content, 1 << 20);
  again.read_through(std::move(other_window));
  EXPECT_TRUE(text(again) == content) << "read through another file's window";
  // A window of 4096 bytes is smaller than the 8201 bytes appended (2 * 4096 + 9).
  auto [small, small_window] = make(content, 4096);
  small.read_through(std::move(small_window));
  EXPECT_TRUE(text(small) == content) << "read through a window too small";
}

// The descriptor another process of the user could open through /proc while the file is filled.
int open_from_outside(std::string_view label) {
  // Descriptors 0 to 2 are skipped; the target is matched against the name the kernel shows for a
  // memfd, with " (deleted)" after it.
  for (int fd = 3; fd < 1024; ++fd) {
    std::string target(256, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink does not terminate the text, so only its first n characters are compared.
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n > 0 && target.substr(0, static_cast<std::size_t>(n)) ==
                     "/memfd:" + std::string(label) + " (deleted)")
      return ::open(link.c_str(), O_RDWR | O_CLOEXEC);
  }
  return -1;
}

// What another writer put into the file before the seal is part of what the sealed file holds,
// so it is checked with the rest; a writer that keeps a way to change it later stops the seal.
TEST(MemoryFile, AWriterBeforeTheSealCannotHideFromIt) {
  auto file = MemoryFile::create("memory file outside writer");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->append(as_bytes("abc")));
  const int outside = open_from_outside("memory file outside writer");
  ASSERT_GE(outside, 0);
  // "XYZ" goes at offset 3, right after "abc", so the file grows to 6 bytes.
  ASSERT_EQ(::pwrite(outside, "XYZ", 3, 3), 3);
  ::close(outside);
  auto sealed = std::move(*file).seal();
  ASSERT_TRUE(sealed) << sealed.error();
  auto view = sealed->view();
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(std::string(view->begin(), view->end()), "abcXYZ");

  auto mapped = MemoryFile::create("memory file outside mapping");
  ASSERT_TRUE(mapped);
  ASSERT_TRUE(mapped->append(as_bytes("abc")));
  const int mapper = open_from_outside("memory file outside mapping");
  ASSERT_GE(mapper, 0);
  void* writable = ::mmap(nullptr, 3, PROT_READ | PROT_WRITE, MAP_SHARED, mapper, 0);
  ASSERT_NE(writable, MAP_FAILED);
  // While a writable shared mapping exists, the kernel refuses a write seal with EBUSY, and seal
  // reports that error.
  EXPECT_EQ(std::move(*mapped).seal().error(), "Device or resource busy (os error 16)");
  ::munmap(writable, 3);
  ::close(mapper);
}

}  // namespace
}  // namespace kg::os
