// The install command: fetches the release manifest, downloads and verifies the installer,
// runs it and reports progress to the page.
#pragma once

#include "platform/runtime/task.h"
#include "platform/shell/page_call.h"

namespace kg::setup {

runtime::Task<void> install_task(shell::PageCall call);

}  // namespace kg::setup
