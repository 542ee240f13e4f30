#include "setup/src/install/download.h"

#include "setup/src/install/download_store.h"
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

  // Each block goes on into the memory file, written on a thread of its own beside the receiving;
  // the file's pages are its only whole copy.
  Result<DownloadStore> store = DownloadStore::start(buffer, on_stored);
  if (!store)
    return fail(std::move(store).error());
  std::uint64_t received = 0;
  bool too_large = false;
  auto append = [&](std::span<const std::uint8_t> block) {
    if (block.size() > max_size - received) {
      too_large = true;
      return false;
    }
    if (!store->add(block))
      return false;
    received += block.size();
    emit_progress(app, "download", received, total);
    return true;
  };
  auto body = response->read_body(append);
  Status stored = store->finish();
  if (too_large)
    return fail(std::string(kDownloadTooLarge));
  if (!stored)
    return fail(std::move(stored).error());
  if (!body)
    return fail(body.error().text());
  // Sealed as soon as the body is complete: from here on the bytes that are checked, staged and run
  // are the same, whatever another process does to the file. (The bytes that `on_stored` reports
  // before the seal may be read where they are stored; see install_command.cpp for why they are
  // then the very bytes sealed.)
  return std::move(buffer).seal();
}

}  // namespace kg::setup
