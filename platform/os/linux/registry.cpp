// The per-user registry on Linux: a folder tree under the user's config folder,
// $XDG_CONFIG_HOME/kesselgrint/registry/HKEY_CURRENT_USER (else ~/.config/...). A key is a
// folder (its path with "\" as "/"); a value is a file in it named "@" followed by the value's
// name ("@" alone for the default value), holding the type as 4 bytes little-endian and then
// the raw data, exactly as Windows stores it (REG_SZ as UTF-16LE with its NUL).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/os/os_error.h"
#include "platform/os/registry.h"

namespace kg::os {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> hive_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = fs::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / "kesselgrint" / "registry" / "HKEY_CURRENT_USER";
}

// The key's folder; none for a name with an empty, "." or ".." part.
std::optional<fs::path> key_folder(std::string_view subkey) {
  std::optional<fs::path> folder = hive_folder();
  if (!folder)
    return std::nullopt;
  std::size_t start = 0;
  while (start <= subkey.size()) {
    std::size_t end = subkey.find('\\', start);
    if (end == std::string_view::npos)
      end = subkey.size();
    const std::string_view part = subkey.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos) {
      return std::nullopt;
    }
    *folder /= std::string(part);
    start = end + 1;
  }
  return folder;
}

std::optional<std::string> value_file_name(std::string_view name) {
  if (name.find('/') != std::string_view::npos)
    return std::nullopt;
  return "@" + std::string(name);
}

}  // namespace

Result<RegistryKey, long> RegistryKey::open_current_user(std::string_view subkey,
                                                         std::uint32_t /*access*/) {
  std::optional<fs::path> folder = key_folder(subkey);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error))
    return fail(kErrorFileNotFound);
  return RegistryKey(folder->string());
}

// The key holds no open handle here: values are read from their files at each query.
RegistryKey::~RegistryKey() = default;

RegistryQuery RegistryKey::query_value(std::string_view name,
                                       std::span<std::uint8_t> buffer) const {
  std::optional<std::string> file = value_file_name(name);
  if (!file)
    return {.status = kErrorFileNotFound};
  std::ifstream in(fs::path(location_) / *file, std::ios::binary);
  if (!in)
    return {.status = kErrorFileNotFound};
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (content.size() < 4)
    return {.status = kErrorFileNotFound};
  RegistryQuery answer;
  for (int i = 3; i >= 0; --i) {
    answer.type = (answer.type << 8) | static_cast<unsigned char>(content[i]);
  }
  answer.size = static_cast<std::uint32_t>(content.size() - 4);
  if (buffer.size() < answer.size) {
    answer.status = kErrorMoreData;
    return answer;
  }
  std::copy(content.begin() + 4, content.end(), buffer.begin());
  return answer;
}

Status set_registry_value(std::string_view subkey, std::string_view name, std::uint32_t type,
                          std::span<const std::uint8_t> data) {
  std::optional<fs::path> folder = key_folder(subkey);
  std::optional<std::string> file = value_file_name(name);
  if (!folder || !file)
    return fail(os_error_text(EINVAL));
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error)
    return fail(os_error_text(error.value()));
  const fs::path target = *folder / *file;
  const fs::path staging = *folder / (*file + ".new");
  {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 4; ++i)
      out.put(static_cast<char>((type >> (8 * i)) & 0xFF));
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out)
      return fail(os_error_text(EIO));
  }
  fs::rename(staging, target, error);
  if (error)
    return fail(os_error_text(error.value()));
  return {};
}

}  // namespace kg::os
