// The per-user registry on Linux: a folder tree under the user's config folder,
// $XDG_CONFIG_HOME/kesselgrint/registry/HKEY_CURRENT_USER (else ~/.config/...). A key is a
// folder (its path with "\" as "/"); a value is a file in it named "@" followed by the value's
// name ("@" alone for the default value), holding the type as 4 bytes little-endian and then
// the raw data, exactly as Windows stores it (REG_SZ as UTF-16LE with its NUL). A query reads no
// more of a value file than the caller's buffer takes, whatever the file's size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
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

// The type's bytes ahead of the data in a value file.
constexpr off_t kTypeBytes = 4;

// Reads into `into` from `offset` until it is full or the file ends; the bytes read, none on a
// failure.
std::optional<std::size_t> read_at(int descriptor, std::span<std::uint8_t> into, off_t offset) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t read = ::pread(descriptor, into.data() + done, into.size() - done,
                                 offset + static_cast<off_t>(done));
    if (read < 0 && errno == EINTR)
      continue;
    if (read < 0)
      return std::nullopt;
    if (read == 0)
      break;
    done += static_cast<std::size_t>(read);
  }
  return done;
}

// The value held by the open value file, read into `buffer` only as far as the buffer takes it.
// A file that is not a regular one, is too short to hold a type, or holds more data than a
// value's 32-bit size can ever name holds no value.
RegistryQuery read_value(int descriptor, std::span<std::uint8_t> buffer) {
  struct stat info {};
  std::array<std::uint8_t, kTypeBytes> type{};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kTypeBytes ||
      info.st_size - kTypeBytes > off_t{std::numeric_limits<std::uint32_t>::max()} ||
      read_at(descriptor, type, 0) != type.size()) {
    return {.status = kErrorFileNotFound};
  }
  RegistryQuery answer{.size = static_cast<std::uint32_t>(info.st_size - kTypeBytes)};
  for (std::size_t i = type.size(); i-- > 0;)
    answer.type = (answer.type << 8) | type[i];
  if (buffer.size() < answer.size) {
    answer.status = kErrorMoreData;
    return answer;
  }
  const std::optional<std::size_t> read =
      read_at(descriptor, buffer.first(answer.size), kTypeBytes);
  if (!read)
    return {.status = kErrorFileNotFound};
  // A value that shrank while it was read is what was there.
  answer.size = static_cast<std::uint32_t>(*read);
  return answer;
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
  // Never blocks on a FIFO at the value's name.
  const int descriptor =
      ::open((fs::path(location_) / *file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0)
    return {.status = kErrorFileNotFound};
  const RegistryQuery answer = read_value(descriptor, buffer);
  ::close(descriptor);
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
