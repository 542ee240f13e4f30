/*
 * Path splitting and joining done purely on text, for either separator style, so Windows rules
 * behave the same on every host. root_length finds the leading part that no split may remove: a
 * drive or \\server\share prefix plus the separators after it. parent_path and file_name both
 * first trim trailing separators, stopping at that root, then scan back to the last separator. A
 * path that is only its root therefore has neither a parent nor a name.
 */
#include "platform/os/path_text.h"

#include "platform/base/ascii.h"

namespace kg::os {
namespace {

bool is_drive(std::string_view p) {
  // Only the shape letter-colon is checked, so "C:foo" counts as a drive too and gets a root of
  // length 2.
  return p.size() >= 2 && p[1] == ':' && ascii::is_alpha(p[0]);
}

// Length of the part that no component walk may remove: the Windows prefix (drive or
// \\server\share) and the root separator after it.
std::size_t root_length(std::string_view p, PathStyle style) {
  std::size_t n = 0;
  if (style == PathStyle::windows) {
    if (is_drive(p)) {
      n = 2;
    } else if (p.size() >= 2 && is_separator(p[0], style) && is_separator(p[1], style)) {
      // \\server\share: two components belong to the prefix.
      n = 2;
      // Part 0 takes the server name and the one separator after it. Part 1 takes the share name
      // and stops on its separator, which the loop below then consumes. For "\\server\share\dir"
      // this gives 2, then 9, then 14, and finally 15.
      for (int part = 0; part < 2; ++part) {
        while (n < p.size() && !is_separator(p[n], style))
          ++n;
        if (part == 0 && n < p.size())
          ++n;
      }
    }
  }
  while (n < p.size() && is_separator(p[n], style))
    ++n;
  return n;
}

std::string_view without_trailing_separators(std::string_view p, std::size_t root,
                                             PathStyle style) {
  // Trimming stops at the root, so "D:\" and "/" keep their own separator.
  while (p.size() > root && is_separator(p.back(), style))
    p.remove_suffix(1);
  return p;
}

}  // namespace

char preferred_separator(PathStyle style) {
  return style == PathStyle::windows ? '\\' : '/';
}

bool is_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::windows && c == '\\');
}

std::string join_path(std::string_view base, std::string_view component, PathStyle style) {
  std::string out(base);
  // Adding no separator after "D:" keeps "D:KesselGrint" relative to that drive.
  const bool bare_drive = style == PathStyle::windows && base.size() == 2 && is_drive(base);
  if (!base.empty() && !is_separator(base.back(), style) && !bare_drive) {
    out.push_back(preferred_separator(style));
  }
  out.append(component);
  return out;
}

std::optional<std::string> parent_path(std::string_view path, PathStyle style) {
  const std::size_t root = root_length(path, style);
  std::string_view rest = without_trailing_separators(path, root, style);
  // Nothing is left beyond the root, as in "", "D:", "/" or "\\server\share", so there is no
  // component to remove.
  if (rest.size() <= root)
    return std::nullopt;
  // With no separator after the root, rest shrinks to the root itself: "single" gives "" and
  // "D:foo" gives "D:".
  while (rest.size() > root && !is_separator(rest.back(), style))
    rest.remove_suffix(1);
  return std::string(without_trailing_separators(rest, root, style));
}

std::optional<std::string> file_name(std::string_view path, PathStyle style) {
  const std::size_t root = root_length(path, style);
  std::string_view rest = without_trailing_separators(path, root, style);
  if (rest.size() <= root)
    return std::nullopt;
  std::size_t start = rest.size();
  // The scan never enters the root, so for "D:Games" (Windows) the name is "Games".
  while (start > root && !is_separator(rest[start - 1], style))
    --start;
  return std::string(rest.substr(start));
}

}  // namespace kg::os
