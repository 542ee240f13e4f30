/*
 * Finds an embedded file by binary search over the sorted entry table and decodes its Brotli
 * stream into a new buffer; also gathers the script hashes a page's content-security policy needs.
 */
#include "platform/shell/assets/asset_provider.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace kg::shell {

std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> stream) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder)
    return std::nullopt;
  // Starts at the compressed size, at least 64 bytes, and doubles on each NEEDS_MORE_OUTPUT: a
  // 10-byte stream decoding to 300 bytes grows 64, 128, 256, 512 and is trimmed to 300.
  std::vector<std::uint8_t> out(std::max<std::size_t>(stream.size(), 64));
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder lowers available_out as it writes, so the bytes written so far are the buffer
    // size less what is left.
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0)
          return std::nullopt;  // bytes after the end of the stream
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      // The whole stream is handed over at once, so a request for more input means it ends early.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> AssetProvider::lookup_asset(std::string_view key) const {
  const auto entries = table_->entries;
  // lower_bound relies on the table's byte-order sort; the exact compare afterwards turns a near
  // match into none.
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), key,
      [](const AssetEntry& entry, std::string_view wanted) { return entry.key < wanted; });
  if (found == entries.end() || found->key != key)
    return std::nullopt;
  return decompress_brotli(found->brotli);
}

std::vector<std::string_view> AssetProvider::script_hashes_for_page(std::string_view key) const {
  std::vector<std::string_view> hashes;
  // Table-wide hashes come first, then those listed for the page; a page listed more than once
  // adds each of its lists.
  for (const CspHash& hash : table_->script_hashes)
    hashes.push_back(hash.source);
  for (const PageHashes& page : table_->page_hashes) {
    if (page.page == key) {
      for (const CspHash& hash : page.hashes)
        hashes.push_back(hash.source);
    }
  }
  return hashes;
}

}  // namespace kg::shell
