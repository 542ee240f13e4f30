/*
 * Handles pick_folder. It decodes current and opens the dialog at the nearest existing folder. The
 * blocking dialog runs through the runtime's run_blocking, so the task awaits it without holding
 * up the caller. A cancelled dialog is answered with null. A chosen folder is turned into the
 * product folder and answered with that folder's location description.
 */
#include "setup/src/commands/pick_folder.h"

#include "platform/base/ascii.h"
#include "platform/shell/calls/arguments.h"
#include "setup/src/locations/location_info.h"
#include "setup/src/locations/proposals.h"

namespace kg::setup {
namespace {

std::optional<std::string> choose_folder_blocking(shell::Application& app,
                                                  const std::optional<std::string>& start_folder) {
  return app.pick_folder_blocking(
      {.title = std::string(kFolderDialogTitle), .start_folder = start_folder});
}

}  // namespace

// Appends kProductFolderName unless the chosen path's last component already equals it, ignoring
// ASCII case. A folder that already names the product is not nested twice.
std::string product_folder(const std::string& chosen, os::PathStyle style) {
  const std::optional<std::string> last = os::file_name(chosen, style);
  if (last && ascii::equals_ignoring_case(*last, kProductFolderName))
    return chosen;
  return os::join_path(chosen, kProductFolderName, style);
}

runtime::Task<void> pick_folder_task(shell::PageCall call) {
  shell::Application& app = *call.app;
  auto current = shell::string_argument(call, "current");
  if (!current)
    co_return std::move(call.resolver).reject(current.error());
  std::optional<std::string> start_folder = nearest_existing_dir(*current);
  // Captures by reference; app and start_folder live in the coroutine frame until the await
  // resumes.
  auto dialog = [&app, &start_folder] { return choose_folder_blocking(app, start_folder); };
  const std::optional<std::string> chosen = co_await app.runtime().run_blocking(dialog);
  // nullopt means the dialog was cancelled, which is answered with null rather than an error.
  if (!chosen)
    co_return std::move(call.resolver).resolve("null");
  std::string json;
  serialize_location_info(location_info(product_folder(*chosen)), json);
  std::move(call.resolver).resolve(std::move(json));
}

}  // namespace kg::setup
