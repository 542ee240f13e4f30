// Reading the mount table of /proc/self/mountinfo.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kg::os {

// The longest mount point of the table that holds `resolved` (an absolute path without links,
// dot components or doubled separators) by whole components: /media/Games holds
// /media/Games/KesselGrint but not /media/GamesOld. Lines not in the table's form, and those
// whose mount point is empty or relative, are skipped. None when no line holds it.
std::optional<std::string> longest_mount_point(std::string_view mountinfo,
                                               std::string_view resolved);

}  // namespace kg::os
