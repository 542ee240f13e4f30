// Read access to the embedded page files. Holds only a reference to the table, keeps no state
// and may be used from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/shell/assets/asset_table_types.h"

namespace kg::shell {

class Application;

class AssetProvider {
 public:
  explicit AssetProvider(const AssetTable& table) : table_(&table) {}

  // Called once when the event loop is ready; the table is read in place, so there is nothing
  // to get ready.
  void prepare(Application&) const {}

  // The file's bytes, decompressed afresh into a buffer of the caller's; none for a key that
  // matches no entry exactly, or for a stream that does not decompress.
  std::optional<std::vector<std::uint8_t>> lookup_asset(std::string_view key) const;

  // Every entry with its stored (compressed) bytes, in stored order.
  std::span<const AssetEntry> list_assets() const { return table_->entries; }

  // The script hashes of the whole table, then the hashes of the page's own inline scripts.
  std::vector<std::string_view> script_hashes_for_page(std::string_view key) const;

 private:
  const AssetTable* table_;
};

// One complete Brotli stream decoded; none when it is not one.
std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> stream);

}  // namespace kg::shell
