// The window shell: the application builder, the running application and the window builder.
// One event loop runs on the process's first thread; the set-up hook runs once when it starts;
// pages reach the program through the page bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/shell/app_context.h"
#include "platform/shell/calls/page_call.h"
#include "platform/shell/calls/plugin.h"

namespace kg::shell {

class App;
// The backend's state of a running application; only the backend defines it.
struct AppState;

// Receives every page call of a local page whose name is not a plugin operation; false when it
// has no command of that name (the shell then answers "Command <name> not found").
using InvokeHandler = std::function<bool(PageCall)>;
// Runs once, on the event-loop thread, when the loop has started.
using SetupHook = std::function<Status(App&)>;

class AppBuilder {
 public:
  // The shell's defaults: a fresh invoke key, and its own event and window plugins.
  AppBuilder();
  AppBuilder(AppBuilder&&) noexcept;
  ~AppBuilder();

  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& invoke_handler(InvokeHandler handler);
  AppBuilder& setup(SetupHook hook);

  // Builds the application around `context` and runs its event loop on this thread until the
  // last window closes (exit code 0) or an exit is requested; the process then exits with that
  // code. Returns only when the build fails, with the failure's description.
  std::string run(AppContext context) &&;

 private:
  std::optional<std::string> invoke_key_;
  // Why there is no invoke key.
  std::string invoke_key_failure_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  SetupHook setup_hook_;
};

// The running application, as the shell's hooks, plugins and the program's commands see it.
class App final : public Application {
 public:
  explicit App(std::unique_ptr<AppState> state);
  ~App() override;

  void emit(std::string_view event, std::string payload_json) override;
  void request_exit(int code) override;
  std::optional<std::string> pick_folder_blocking(const FolderDialogRequest& request) override;
  runtime::Runtime& runtime() override;

  friend AppState& app_state(App& app);

 private:
  std::unique_ptr<AppState> state_;
};

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

enum class Theme { light, dark };

// Opens a window with one web view, both named by `label`, on the application page `page` (a
// path among the embedded page files, "setup.html").
class WindowBuilder {
 public:
  WindowBuilder(App& app, std::string label, std::string page);

  WindowBuilder& title(std::string title);
  // The inner size in logical pixels; the whole window when it has no decorations.
  WindowBuilder& inner_size(int width, int height);
  WindowBuilder& resizable(bool resizable);
  WindowBuilder& maximizable(bool maximizable);
  WindowBuilder& decorations(bool decorations);
  // Centred on the primary monitor's work area.
  WindowBuilder& center();
  WindowBuilder& theme(Theme theme);
  // For the window and its web view.
  WindowBuilder& background_colour(Colour colour);
  // Where the web view keeps its data (created when missing).
  WindowBuilder& data_directory(std::string folder);

  // Creates the window, shown and focused, with the context's default icon.
  Status build();

  struct Settings {
    std::string label;
    std::string page;
    std::string title;
    int width = 800;
    int height = 600;
    bool resizable = true;
    bool maximizable = true;
    bool decorations = true;
    bool center = false;
    Theme theme = Theme::light;
    std::optional<Colour> background;
    std::string data_directory;
  };

 private:
  App& app_;
  Settings settings_;
};

}  // namespace kg::shell
