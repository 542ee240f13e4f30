// Where the product could go: the current installation (from the registry), the default folder
// in the user's local application data, and a folder beside League of Legends when that lies on
// another drive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/path_text.h"
#include "setup/src/locations/drive.h"
#include "setup/src/locations/location_info.h"

namespace kg::setup {

inline constexpr std::string_view kProductFolderName = "KesselGrint";
inline constexpr std::string_view kProductExecutable = "kesselgrint.exe";
inline constexpr std::string_view kProductRegistryKey = "Software\\KesselGrint\\KesselGrint";

struct SetupInfo {
  std::optional<std::string> installed;
  LocationInfo system;
  std::optional<LocationInfo> next_to_lol;
};

std::string default_install_dir(os::PathStyle style = os::kHostPathStyle);

// The folder beside the game named by the Riot Client's game list, when it lies on another drive
// (folder_drive) than `default_dir`.
std::optional<std::string> next_to_lol_dir(const std::string& default_dir,
                                           os::PathStyle style = os::kHostPathStyle);

// The rule of next_to_lol_dir over the game list's text (a POSIX path's drive is looked up on
// this system).
std::optional<std::string> next_to_lol_from_game_list(std::string_view game_list,
                                                      const std::string& default_dir,
                                                      os::PathStyle style);

// The folder of the current installation, when it holds the product's executable.
std::optional<std::string> installed_dir();

// The registry value's text: UTF-16LE decoded, trailing NULs removed, inner NULs of a
// REG_MULTI_SZ as line feeds, surrounding quotation marks removed; none for other types.
std::optional<std::string> installed_dir_text(std::uint32_t type,
                                              std::span<const std::uint8_t> data);

SetupInfo setup_info();
std::string serialize_setup_info(const SetupInfo& info);

}  // namespace kg::setup
