#include "setup/src/install/install_command.h"

#include "platform/shell/arguments.h"

namespace kg::setup {

runtime::Task<void> install_task(shell::PageCall call) {
  auto path = shell::string_argument(call, "path");
  if (!path)
    co_return std::move(call.resolver).reject(path.error());
  auto desktop = shell::bool_argument(call, "desktop");
  if (!desktop)
    co_return std::move(call.resolver).reject(desktop.error());
  // TEMPORARY until the install sequence lands.
  std::move(call.resolver).reject("install is not available yet");
}

}  // namespace kg::setup
