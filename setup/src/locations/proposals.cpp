/*
 * Works out where the product could be installed: the default folder under local application data,
 * the folder in the current user's registry value when it still holds the executable, and a folder
 * beside the game taken from the game client's list of installs. The folder beside the game is
 * kept only when it lies on another drive than the default. setup_info gathers all three, and
 * serialize_setup_info writes them as one JSON object. Each reader caps what it reads, so an
 * oversized file or registry value gives no proposal instead of a large allocation.
 */
#include "setup/src/locations/proposals.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/unicode_case.h"
#include "platform/base/utf.h"
#include "platform/json/json_document.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/registry.h"

namespace kg::setup {
namespace {

// Matched as a substring of a lower-cased key, so "LEAGUE OF LEGENDS (PBE)" matches and
// "League_of_Legends" does not.
constexpr std::string_view kGameMarker = "league of legends";
constexpr std::size_t kFirstValueBuffer = 2048;
// A folder's path has at most 32,767 UTF-16 units: with its NUL, 65,536 bytes. A longer value
// names no folder and is never read.
constexpr std::size_t kMostFolderValueBytes = 65536;
// A game list names a few games in a few hundred bytes each: a file past this is no game list.
// Its parse can take some 30 times its size.
constexpr std::size_t kMostGameListBytes = std::size_t{1} << 20;

// Only an unset variable falls back. A variable set to an empty string stays empty and gives a
// relative path.
std::string env_or(std::string_view name, std::string_view fallback) {
  return os::env_var(name).value_or(std::string(fallback));
}

// The Riot Client's game list below the ProgramData folder, in the host's separators.
std::string game_list_path(os::PathStyle style) {
  const std::string base = env_or("ProgramData", os::program_data_fallback());
  return os::join_path(os::join_path(base, "Riot Games", style), "RiotClientInstalls.json", style);
}

}  // namespace

std::string default_install_dir(os::PathStyle style) {
  return os::join_path(env_or("LOCALAPPDATA", os::local_app_data_fallback()), kProductFolderName,
                       style);
}

std::optional<std::string> next_to_lol_dir(const std::string& default_dir, os::PathStyle style) {
  // A file larger than the cap, or one that cannot be read, gives no proposal.
  auto text = os::read_whole_file(game_list_path(style), kMostGameListBytes);
  if (!text)
    return std::nullopt;
  return next_to_lol_from_game_list(*text, default_dir, style);
}

std::optional<std::string> next_to_lol_from_game_list(std::string_view game_list,
                                                      const std::string& default_dir,
                                                      os::PathStyle style) {
  if (!is_valid_utf8(game_list))
    return std::nullopt;
  const std::optional<nlohmann::json> read = parse_json_document(game_list);
  if (!read || !read->is_object())
    return std::nullopt;
  const nlohmann::json& list = *read;
  const auto clients = list.find("associated_client");
  if (clients == list.end() || !clients->is_object())
    return std::nullopt;

  // The reader keeps an object's members sorted by the bytes of their keys.
  const auto winner = std::find_if(clients->items().begin(), clients->items().end(), [](auto m) {
    // The first key in byte order that matches is taken. If both "E:/League of Legends/" and
    // "D:/League of Legends/" are listed, the D: entry is used.
    return to_lower(m.key()).find(kGameMarker) != std::string::npos;
  });
  if (winner == clients->items().end())
    return std::nullopt;

  // The key in its own letter case, in the host's separators, without separators at its end.
  std::string game_dir = winner.key();
  const char separator = os::preferred_separator(style);
  std::replace(game_dir.begin(), game_dir.end(), '/', separator);
  // Trailing separators are dropped so that parent_path returns the folder that holds the game:
  // "D:\Games\League of Legends\" gives "D:\Games".
  while (game_dir.ends_with(separator))
    game_dir.pop_back();
  const std::optional<std::string> parent = os::parent_path(game_dir, style);
  if (!parent)
    return std::nullopt;
  std::string candidate = os::join_path(*parent, kProductFolderName, style);
  // On the default folder's drive there is no second proposal; "c:" and "C:" count as one drive.
  if (folder_drive(candidate, style) == folder_drive(default_dir, style))
    return std::nullopt;
  return candidate;
}

std::optional<std::string> installed_dir_text(std::uint32_t type,
                                              std::span<const std::uint8_t> data) {
  if (type != os::kRegSz && type != os::kRegExpandSz && type != os::kRegMultiSz) {
    return std::nullopt;
  }
  std::string text = utf16le_to_utf8(data);
  // Trailing NULs are removed first so that the closing double NUL of a REG_MULTI_SZ does not
  // become line feeds: "C:\a\0C:\b\0\0" gives "C:\a\nC:\b".
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  if (type == os::kRegMultiSz)
    std::replace(text.begin(), text.end(), '\0', '\n');
  const std::size_t first = text.find_first_not_of('"');
  if (first == std::string::npos)
    return std::string();
  const std::size_t last = text.find_last_not_of('"');
  return text.substr(first, last - first + 1);
}

std::optional<std::string> installed_dir() {
  auto key = os::RegistryKey::open_current_user(kProductRegistryKey, os::kKeyRead);
  if (!key)
    return std::nullopt;
  std::vector<std::uint8_t> buffer(kFirstValueBuffer);
  os::RegistryQuery answer = key->query_value("", buffer);
  // The value is queried again at the reported size while that size still fits a folder path. A
  // larger size leaves the status at more-data, so the check below returns none without
  // allocating.
  while (answer.status == os::kErrorMoreData && answer.size <= kMostFolderValueBytes) {
    buffer.resize(answer.size);
    answer = key->query_value("", buffer);
  }
  if (answer.status != os::kErrorSuccess)
    return std::nullopt;
  std::optional<std::string> folder =
      installed_dir_text(answer.type, std::span(buffer).first(answer.size));
  if (!folder)
    return std::nullopt;
  // Only a regular file counts; a folder with the executable's name does not.
  auto kind = os::entry_kind(os::join_path(*folder, kProductExecutable));
  if (!kind || *kind != os::EntryKind::file)
    return std::nullopt;
  return folder;
}

SetupInfo setup_info() {
  // Computed once, then used both for the drive comparison and as the system proposal.
  const std::string default_dir = default_install_dir();
  SetupInfo info;
  if (const std::optional<std::string> beside_game = next_to_lol_dir(default_dir)) {
    info.next_to_lol = location_info(*beside_game);
  }
  info.installed = installed_dir();
  info.system = location_info(default_dir);
  return info;
}

std::string serialize_setup_info(const SetupInfo& info) {
  // Keys are written in a fixed order, and an absent proposal is written as null.
  std::string out = "{\"installed\":";
  if (info.installed) {
    append_json_string(*info.installed, out);
  } else {
    out += "null";
  }
  out += ",\"system\":";
  serialize_location_info(info.system, out);
  out += ",\"nextToLol\":";
  if (info.next_to_lol) {
    serialize_location_info(*info.next_to_lol, out);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

}  // namespace kg::setup
