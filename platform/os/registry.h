// The per-user registry (HKEY_CURRENT_USER): keys holding typed raw values. The calls mirror the
// Windows ones (open, query into a caller's buffer with ERROR_MORE_DATA, close), so the code
// that reads a value is the same on every host.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace kg::os {

enum RegistryType : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorMoreData = 234;

struct RegistryQuery {
  long status = kErrorSuccess;  // kErrorSuccess, kErrorMoreData, or another error code
  std::uint32_t type = kRegNone;
  std::uint32_t size = 0;  // bytes of the value: written on success, needed on kErrorMoreData
};

class RegistryKey {
 public:
  // Opens `subkey` (backslash-separated) under HKEY_CURRENT_USER; the error is a Windows code.
  static Result<RegistryKey, long> open_current_user(std::string_view subkey, std::uint32_t access);

  RegistryKey(RegistryKey&&) noexcept = default;
  RegistryKey& operator=(RegistryKey&&) noexcept = default;
  ~RegistryKey();

  // Reads value `name` (empty: the key's default value) into `buffer`.
  RegistryQuery query_value(std::string_view name, std::span<std::uint8_t> buffer) const;

 private:
  explicit RegistryKey(std::string location) : location_(std::move(location)) {}
  std::string location_;
};

// Writes a value, creating the key as needed (installers and tests use it).
Status set_registry_value(std::string_view subkey, std::string_view name, std::uint32_t type,
                          std::span<const std::uint8_t> data);

}  // namespace kg::os
