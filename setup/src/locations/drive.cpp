/*
 * Finds the text for the drive a folder is on. A Windows path is named by its first two characters
 * upper-cased, and a POSIX path by the mount point above its nearest existing directory.
 */
#include "setup/src/locations/drive.h"

#include <optional>

#include "platform/base/unicode_case.h"
#include "platform/base/utf.h"
#include "platform/os/mount_point.h"
#include "setup/src/locations/location_info.h"

namespace kg::setup {
namespace {

// Number of UTF-8 bytes in the first `count` characters of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  // Each step passes one lead byte and then any continuation bytes (10xxxxxx). A two-byte
  // character followed by "t" gives 3 for a count of 2. Shorter text gives its whole length.
  while (i < text.size() && count > 0) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      ++i;
    --count;
  }
  return i;
}

}  // namespace

std::string drive_prefix(std::string_view path) {
  return to_upper(path.substr(0, prefix_bytes(path, 2)));
}

std::string folder_drive(const std::string& path, os::PathStyle style) {
  if (style == os::PathStyle::windows)
    return drive_prefix(utf8_lossy(path));
  const std::optional<std::string> dir = nearest_existing_dir(path, style);
  if (!dir)
    return {};
  auto point = os::mount_point(*dir);
  return point ? utf8_lossy(*point) : std::string();
}

}  // namespace kg::setup
