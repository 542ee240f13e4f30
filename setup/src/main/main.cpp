// KesselGrint Setup's entry point: assembles the window shell, builds the application context on
// a thread of its own, then hands this thread to the event loop for the rest of the process's
// life. The command line is not read. Every start-up failure writes its message to standard
// error and aborts. The process is shut to the user's other processes before main, before any
// library's code runs (start_role.cpp). The same executable is also the setup's folder dialog,
// in the role that the setup starts it in for each dialog; only that role reads the command line.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/os/thread.h"
#include "platform/shell/app.h"
#include "platform/shell/assets/asset_provider.h"
#include "platform/shell/dialog_plugin.h"
#include "platform/shell/folder_dialog_program.h"
#include "setup/config/app_constants.h"
#include "setup/config/generated_context.h"
#include "setup/config/icon_group_data.h"
#include "setup/config/page_files/asset_table.h"
#include "setup/src/commands/dispatcher.h"
#include "setup/src/main/setup_window.h"
#include "setup/src/main/start_role.h"

namespace kg::setup {
namespace {

// The context is built on a stack of its own rather than the first thread's.
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

[[noreturn]] void fail_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

// The context thread's body: builds the context into `slot`; a failure ends the process here.
void generated_context_shim(std::optional<shell::AppContext>& slot,
                            const shell::AssetTable& table) {
  Result<shell::AppContext> context =
      generated_context(std::make_shared<const shell::AssetProvider>(table), embedded_icon_group());
  if (!context)
    fail_start(context.error());
  slot.emplace(std::move(*context));
}

}  // namespace
}  // namespace kg::setup

int main(int argc, char** argv) {
  using namespace kg;
  if (setup::start_role() == setup::StartRole::folder_dialog)
    return shell::run_folder_dialog(argc, argv);
  shell::AppBuilder builder;
  builder.plugin(
      shell::native_dialog_plugin({.name = std::string(setup::kFolderDialogName),
                                   .role = std::string(setup::kFolderDialogVariable) + "=1"}));
  builder.invoke_handler(&setup::invoke_handler);
  builder.setup(&setup::setup_window);

  std::optional<shell::AppContext> context;
  const Status built = os::run_on_new_thread("app-context", setup::kContextThreadStack, [&] {
    setup::generated_context_shim(context, setup::asset_table());
  });
  if (!built)
    setup::fail_start("unable to create thread with 8MiB stack: " + built.error());

  const std::string failure = std::move(builder).run(std::move(*context));
  setup::fail_start(std::string(setup::kProductName) + " failed to start: " + failure);
}
