// The install's progress as the page sees it: the event "progress" with the payload
// {"stage":…,"done":…,"total":…}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell/calls/page_call.h"

namespace kg::setup {

inline constexpr std::string_view kProgressEvent = "progress";

struct InstallProgress {
  std::string_view stage;  // "download", "verify", "install" or "done"
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

// Compact JSON with the keys in the order stage, done, total.
std::string serialize_install_progress(const InstallProgress& progress);

// Sends the event "progress" to every listener of the application.
void emit_progress(shell::Application& app, std::string_view stage, std::uint64_t done,
                   std::uint64_t total);

}  // namespace kg::setup
