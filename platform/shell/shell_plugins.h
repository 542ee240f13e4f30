// The shell's own plugins, which every application has: "event" (pages subscribe to events and
// send their own) and "window" (what a page may do with its window). Each backend supplies them.
#pragma once

#include <memory>

#include "platform/shell/calls/plugin.h"

namespace kg::shell {

std::unique_ptr<Plugin> event_plugin();
std::unique_ptr<Plugin> window_plugin();

}  // namespace kg::shell
