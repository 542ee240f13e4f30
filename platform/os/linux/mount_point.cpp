// Mount points on Linux: the path is resolved with realpath and looked up in the calling
// process's own mount table (its mount namespace and root), as findmnt --target does. Comparing
// device numbers while walking up would stop short of a bind mount's point and cannot tell the
// point of a file system mounted twice.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/linux/mountinfo.h"
#include "platform/os/mount_point.h"
#include "platform/os/os_error.h"

namespace kg::os {
namespace {

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

// A mount point's text in the table: space, tab, line feed and backslash are written as a
// backslash and three octal digits.
std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
        is_octal(field[i + 2]) && is_octal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// The fifth field of a line in the table's form: id, parent id, device, root, mount point,
// options, optional fields, "-", file-system type, source, super options. None for a line of
// another form or whose mount point is not an absolute path.
std::optional<std::string_view> mount_point_field(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; start <= line.size();) {
    const std::size_t space = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  if (fields.size() < 10)
    return std::nullopt;
  const auto separator = std::find(fields.begin() + 6, fields.end(), "-");
  if (fields.end() - separator < 4 || !fields[4].starts_with('/'))
    return std::nullopt;
  return fields[4];
}

// Far more than the table of any machine's mounts (a line takes about 100 to 200 bytes).
constexpr std::size_t kMostMountTableBytes = std::size_t{16} << 20;

bool holds(std::string_view point, std::string_view resolved) {
  if (point == "/")
    return resolved.starts_with('/');
  return resolved.starts_with(point) &&
         (resolved.size() == point.size() || resolved[point.size()] == '/');
}

}  // namespace

std::optional<std::string> longest_mount_point(std::string_view mountinfo,
                                               std::string_view resolved) {
  std::optional<std::string> best;
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    const std::optional<std::string_view> field = mount_point_field(line);
    if (!field)
      continue;
    std::string point = unescaped(*field);
    if (holds(point, resolved) && (!best || point.size() > best->size()))
      best = std::move(point);
  }
  return best;
}

Result<std::string> mount_point(const std::string& path) {
  if (path.find('\0') != std::string::npos)
    return fail(os_error_text(EINVAL));
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved)
    return fail(last_os_error_text());
  auto table = read_whole_file("/proc/self/mountinfo", kMostMountTableBytes);
  if (!table)
    return fail(std::move(table).error());
  std::optional<std::string> point = longest_mount_point(*table, resolved.get());
  if (!point)
    return fail(os_error_text(ENOENT));
  return std::move(*point);
}

}  // namespace kg::os
