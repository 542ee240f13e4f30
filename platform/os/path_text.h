// Path rules as pure functions over text. The separator style is a parameter, so Windows paths
// are handled the same on every host; the running program uses kHostPathStyle.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kg::os {

enum class PathStyle { windows, posix };

#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::posix;
#endif

char preferred_separator(PathStyle style);
bool is_separator(char c, PathStyle style);

// Appends one component. No separator is added when the base is empty, already ends in a
// separator, or (Windows) is a bare drive such as "D:".
std::string join_path(std::string_view base, std::string_view component,
                      PathStyle style = kHostPathStyle);

// The path without its last component, trailing separators removed (the root keeps its own).
// None for the empty path, a root or a bare prefix ("D:", "D:\", "/", "\\server\share").
// A relative path of one component has the empty path as its parent.
std::optional<std::string> parent_path(std::string_view path, PathStyle style = kHostPathStyle);

// The last component, none for a root, a bare prefix or the empty path.
std::optional<std::string> file_name(std::string_view path, PathStyle style = kHostPathStyle);

}  // namespace kg::os
