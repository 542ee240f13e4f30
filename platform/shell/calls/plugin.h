// A plugin of the shell: a named group of operations that pages call as
// "shell:<plugin>/<operation>", once the page grant admits them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/shell/calls/page_call.h"

namespace kg::shell {

class App;

struct PluginCall {
  nlohmann::json args;
  Resolver resolver;
  // The label of the window whose page made the call.
  std::string window_label;
  App& app;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Called once while the application is built, in the order of registration.
  virtual void initialize(App&) {}
  // Carries out one operation on the event-loop thread and answers it through the call's
  // resolver; false, with the call unanswered, when the plugin has no such operation.
  virtual bool handle(std::string_view operation, PluginCall& call) = 0;
};

// What the native-dialog plugin offers the program.
class FolderDialogs {
 public:
  virtual ~FolderDialogs() = default;
  // Shows a folder dialog without an owner window and blocks the calling thread until the user
  // decides; the chosen local folder, or none. Not for the event-loop thread.
  virtual std::optional<std::string> pick_folder_blocking(const FolderDialogRequest& request) = 0;
};

}  // namespace kg::shell
