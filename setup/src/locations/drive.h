// The drive a folder lies on: the text the page shows beside a folder and the one two proposals
// are compared by.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/path_text.h"

namespace kg::setup {

// The first two characters of the path's text, upper-cased: the drive of a Windows path ("D:",
// or "\\" for a network path).
std::string drive_prefix(std::string_view path);

// For a Windows path, its drive prefix. A POSIX path has no drive letter: its drive is the file
// system it lies on, named by the mount point that holds its nearest existing ancestor
// ("/media/Games"); the empty text when no ancestor exists or no mount point holds it.
std::string folder_drive(const std::string& path, os::PathStyle style = os::kHostPathStyle);

}  // namespace kg::setup
