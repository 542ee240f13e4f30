// The installer's download into memory, with a "download" progress event per received block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/http/client.h"
#include "platform/os/memory_file.h"
#include "platform/shell/calls/page_call.h"

namespace kg::setup {

// The most the program holds of one installer.
inline constexpr std::uint64_t kMaxInstallerSize = std::uint64_t{1} << 30;
inline constexpr std::string_view kDownloadTooLarge = "the download is too large";

// GETs `url` with `client` and collects the body in `buffer`, an empty memory file, sealed once
// the body is complete, which then serves the signature check, the staging and the run. Errors:
// the client's texts for the request and its status, "error decoding response body" for a failed
// body, kDownloadTooLarge as soon as the announced length or the data received passes `max_size`,
// and the OS text when the memory cannot be had. `on_stored` is told, on the thread that writes
// the memory file, how many bytes of the body it holds each time it holds more. Blocks the calling
// thread.
Result<os::SealedMemoryFile> download_installer(
    http::Client& client, shell::Application& app, const std::string& url, os::MemoryFile buffer,
    std::uint64_t max_size = kMaxInstallerSize,
    const std::function<void(std::uint64_t stored)>& on_stored = {});

}  // namespace kg::setup
