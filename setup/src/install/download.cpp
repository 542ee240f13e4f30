#include "setup/src/install/download.h"

#include "setup/src/install/progress.h"

namespace kg::setup {

Result<std::vector<std::uint8_t>> download_installer(http::Client& client, shell::Application& app,
                                                     const std::string& url,
                                                     std::uint64_t max_size) {
  auto response = client.get(url);
  if (!response)
    return fail(response.error().text());
  if (auto status = response->error_for_status(); !status)
    return fail(status.error().text());

  const http::SizeHint hint = response->size_hint();
  const std::uint64_t total = hint.upper == hint.lower ? hint.lower : 0;
  if (total > max_size)
    return fail(std::string(kDownloadTooLarge));
  std::vector<std::uint8_t> buffer;
  buffer.reserve(total);

  bool too_large = false;
  auto append = [&](std::span<const std::uint8_t> block) {
    if (block.size() > max_size - buffer.size()) {
      too_large = true;
      return false;
    }
    buffer.insert(buffer.end(), block.begin(), block.end());
    emit_progress(app, "download", buffer.size(), total);
    return true;
  };
  auto body = response->read_body(append);
  if (too_large)
    return fail(std::string(kDownloadTooLarge));
  if (!body)
    return fail(body.error().text());
  return buffer;
}

}  // namespace kg::setup
