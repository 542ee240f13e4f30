#include "setup/src/commands/launch.h"

#include "platform/os/detached_process.h"
#include "platform/os/path_text.h"
#include "setup/src/locations/proposals.h"

namespace kg::setup {

Status launch_product(shell::Application& app, const std::string& folder, bool autostart) {
  Status started = os::start_detached({
      .program = os::join_path(folder, kProductExecutable),
      .arguments = {autostart ? "--autostart=on" : "--autostart=off"},
      .working_dir = folder,
  });
  if (!started)
    return started;
  app.request_exit(0);
  return {};
}

}  // namespace kg::setup
