/*
 * Builds the one setup window with its web-view data kept in a folder private to the user inside
 * the user's temporary folder. If that folder cannot be had, the window is not built and the error
 * text is returned.
 */
#include "setup/src/main/setup_window.h"

#include "platform/os/temp_folder.h"
#include "setup/config/app_constants.h"

namespace kg::setup {

Result<std::string> web_view_data_folder() {
  const Result<std::string> temp = os::user_temp_folder();
  if (!temp)
    return fail(temp.error());
  // The temporary folder's own error is returned before the private folder is looked at.
  return os::user_private_folder(*temp, "KesselGrintSetup");
}

Status setup_window(shell::App& app) {
  const Result<std::string> data_folder = web_view_data_folder();
  if (!data_folder)
    return fail(data_folder.error());
  return shell::WindowBuilder(app, std::string(kSetupWindowLabel), "setup.html")
      .title(std::string(kProductName))
      .inner_size(880, 560)
      .resizable(false)
      .maximizable(false)
      .decorations(false)
      .center()
      .theme(shell::Theme::dark)
      .background_colour({.red = 11, .green = 15, .blue = 10, .alpha = 255})
      .data_directory(*data_folder)
      .build();
}

}  // namespace kg::setup
