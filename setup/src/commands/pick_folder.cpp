#include "setup/src/commands/pick_folder.h"

#include "platform/shell/calls/arguments.h"
#include "setup/src/locations/location_info.h"
#include "setup/src/locations/proposals.h"

namespace kg::setup {
namespace {

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

std::optional<std::string> choose_folder_blocking(shell::Application& app,
                                                  const std::optional<std::string>& start_folder) {
  return app.pick_folder_blocking(
      {.title = std::string(kFolderDialogTitle), .start_folder = start_folder});
}

}  // namespace

std::string product_folder(const std::string& chosen, os::PathStyle style) {
  const std::optional<std::string> last = os::file_name(chosen, style);
  if (last && equals_ascii_case_insensitive(*last, kProductFolderName))
    return chosen;
  return os::join_path(chosen, kProductFolderName, style);
}

runtime::Task<void> pick_folder_task(shell::PageCall call) {
  shell::Application& app = *call.app;
  auto current = shell::string_argument(call, "current");
  if (!current)
    co_return std::move(call.resolver).reject(current.error());
  std::optional<std::string> start_folder = nearest_existing_dir(*current);
  auto dialog = [&app, &start_folder] { return choose_folder_blocking(app, start_folder); };
  const std::optional<std::string> chosen = co_await app.runtime().run_blocking(dialog);
  if (!chosen)
    co_return std::move(call.resolver).resolve("null");
  std::string json;
  serialize_location_info(location_info(product_folder(*chosen)), json);
  std::move(call.resolver).resolve(std::move(json));
}

}  // namespace kg::setup
