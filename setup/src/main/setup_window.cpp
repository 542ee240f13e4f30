#include "setup/src/main/setup_window.h"

#include "platform/os/path_text.h"
#include "platform/os/temp_folder.h"
#include "setup/config/app_constants.h"

namespace kg::setup {

Status setup_window(shell::App& app) {
  const Result<std::string> temp = os::user_temp_folder();
  if (!temp)
    return fail(temp.error());
  return shell::WindowBuilder(app, std::string(kSetupWindowLabel), "setup.html")
      .title(std::string(kProductName))
      .inner_size(880, 560)
      .resizable(false)
      .maximizable(false)
      .decorations(false)
      .center()
      .theme(shell::Theme::dark)
      .background_colour({.red = 11, .green = 15, .blue = 10, .alpha = 255})
      .data_directory(os::join_path(*temp, "KesselGrintSetup"))
      .build();
}

}  // namespace kg::setup
