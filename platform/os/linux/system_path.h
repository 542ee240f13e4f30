// Path texts as the system calls take them. A call reads a path only up to its first NUL, so a
// text that holds one would name another file than the one it spells out; such a text is
// refused as an invalid argument (EINVAL), as Windows refuses it.
#pragma once

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/os/os_error.h"

namespace kg::os {

inline bool fits_system_call(std::string_view text) {
  return text.find('\0') == std::string_view::npos;
}

inline bool all_fit_system_call(std::span<const std::string> texts) {
  return std::ranges::all_of(texts, [](const std::string& text) { return fits_system_call(text); });
}

inline Failure<std::string> invalid_argument() {
  return fail(os_error_text(EINVAL));
}

}  // namespace kg::os
