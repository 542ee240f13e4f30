// An install folder as the page sees it: its text, the free space on its volume, whether a file
// can be written there without elevation and the drive it lies on, all judged on its nearest
// existing ancestor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/path_text.h"

namespace kg::setup {

inline constexpr std::string_view kWriteTestFileName = ".kesselgrint-write-test";

struct LocationInfo {
  std::string path;
  std::optional<std::uint64_t> free;
  bool writable = false;
  std::string drive;  // folder_drive of the folder
};

// The path itself or its nearest ancestor that is a directory (links followed); none when no
// ancestor exists.
std::optional<std::string> nearest_existing_dir(const std::string& path,
                                                os::PathStyle style = os::kHostPathStyle);

// Whether an empty file can be created in the nearest existing ancestor; the file is removed.
bool write_test(const std::string& path);

LocationInfo location_info(const std::string& path);

// Appends the compact JSON form {"path":…,"free":…,"writable":…,"drive":…}.
void serialize_location_info(const LocationInfo& info, std::string& out);

// Appends `text` as a JSON string.
void append_json_string(std::string_view text, std::string& out);

}  // namespace kg::setup
