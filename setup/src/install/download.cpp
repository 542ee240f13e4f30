#include "setup/src/install/download.h"

#include <optional>

#include "setup/src/install/progress.h"

namespace kg::setup {

Result<os::SealedMemoryFile> download_installer(
    http::Client& client, shell::Application& app, const std::string& url, os::MemoryFile buffer,
    std::uint64_t max_size, const std::function<void(std::uint64_t stored)>& on_stored) {
  auto response = client.get(url);
  if (!response)
    return fail(response.error().text());
  if (auto status = response->error_for_status(); !status)
    return fail(status.error().text());

  const http::SizeHint hint = response->size_hint();
  const std::uint64_t total = hint.upper == hint.lower ? hint.lower : 0;
  if (total > max_size)
    return fail(std::string(kDownloadTooLarge));

  // Each block goes straight into the memory file; the file's pages are its only whole copy.
  std::uint64_t received = 0;
  bool too_large = false;
  std::optional<std::string> failed_store;
  auto append = [&](std::span<const std::uint8_t> block) {
    if (block.size() > max_size - received) {
      too_large = true;
      return false;
    }
    if (Status stored = buffer.append(block); !stored) {
      failed_store = std::move(stored).error();
      return false;
    }
    received += block.size();
    if (on_stored)
      on_stored(received);
    emit_progress(app, "download", received, total);
    return true;
  };
  auto body = response->read_body(append);
  if (too_large)
    return fail(std::string(kDownloadTooLarge));
  if (failed_store)
    return fail(std::move(*failed_store));
  if (!body)
    return fail(body.error().text());
  // Sealed as soon as the body is complete: from here on the bytes that are checked, staged and run
  // are the same, whatever another process does to the file. (The bytes that `on_stored` reports
  // before the seal may be read where they are stored; see install_command.cpp for why they are
  // then the very bytes sealed.)
  return std::move(buffer).seal();
}

}  // namespace kg::setup
