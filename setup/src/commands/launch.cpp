/*
 * Starts the product detached in its folder and maps the platform's other-user error to
 * kProductOfAnotherUser. It requests exit with code 0 only after a successful start.
 */
#include "setup/src/commands/launch.h"

#include "platform/os/folder_program_start.h"
#include "setup/src/locations/proposals.h"

namespace kg::setup {

Status launch_product(shell::Application& app, const std::string& folder, bool autostart) {
  Status started = os::start_detached_in_folder(folder, std::string(kProductExecutable),
                                                {autostart ? "--autostart=on" : "--autostart=off"});
  if (!started && started.error() == os::kProgramOfAnotherUser)
    return fail(std::string(kProductOfAnotherUser));
  if (!started)
    return started;
  app.request_exit(0);
  return {};
}

}  // namespace kg::setup
