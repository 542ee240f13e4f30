// File-system services. A path that holds a NUL names no file: every call refuses it with the OS
// error text for an invalid argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::os {

enum class EntryKind { directory, file, other };

// The kind of the entry at `path`, following links (a link is judged by its target).
Result<EntryKind> entry_kind(const std::string& path);

// Creates the file empty, truncating an existing one, and closes it. Never follows a link at
// the file's own name, and never waits: a named pipe there that nobody reads fails at once.
Status create_empty_file(const std::string& path);

Status remove_file(const std::string& path);

// Bytes free on the volume that holds `path`, as many as the calling user may use.
Result<std::uint64_t> free_space_for_caller(const std::string& path);

// The content of the regular file at `path` (a link is followed), when it holds at most
// `most_bytes`; a longer one fails with "File too large". Anything but a regular file (a named
// pipe, a device, a folder) fails at once with "Invalid argument", without waiting for a writer
// or reading from it. A file that reports no size, as those of /proc do, is read to its end.
Result<std::string> read_whole_file(const std::string& path, std::size_t most_bytes);

}  // namespace kg::os
