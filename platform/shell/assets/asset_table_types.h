// The page files carried in the executable: each file as one Brotli stream under its asset key
// ("/" + its path in the built page folder), the content-security hashes of the scripts, and the
// hashes of each page's inline scripts. Generated at build time and read in place.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kg::shell {

struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

enum class CspHashKind { script, style };

// A hash source as the Content-Security-Policy header writes it: 'sha256-<Base64>'.
struct CspHash {
  CspHashKind kind;
  std::string_view source;
};

struct PageHashes {
  std::string_view page;
  std::span<const CspHash> hashes;
};

struct AssetTable {
  // Sorted by key in byte order; keys are unique.
  std::span<const AssetEntry> entries;
  std::span<const CspHash> script_hashes;
  std::span<const PageHashes> page_hashes;
};

}  // namespace kg::shell
