// The window plugin: what a page may do with its window. Each operation acts on the window named
// by the argument `label`, or on the calling page's own window when there is none.
#include "platform/shell/linux/app_state.h"
#include "platform/shell/shell_plugins.h"

namespace kg::shell {
namespace {

void start_dragging(WebWindow& window) {
  if (!window.held_press)
    return;
  const ButtonPress& press = *window.held_press;
  gtk_window_begin_move_drag(window.window, static_cast<gint>(press.button), press.root_x,
                             press.root_y, press.time);
}

// Acts only on a window that can be resized: restores a maximised one, or maximises one that may
// be maximised.
void toggle_maximize(WebWindow& window) {
  if (!gtk_window_get_resizable(window.window))
    return;
  if (gtk_window_is_maximized(window.window)) {
    gtk_window_unmaximize(window.window);
  } else if (window.maximizable) {
    gtk_window_maximize(window.window);
  }
}

class WindowPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }

  bool handle(std::string_view operation, PluginCall& call) override {
    void (*act)(WebWindow&) = nullptr;
    if (operation == "minimize") {
      act = [](WebWindow& window) { gtk_window_iconify(window.window); };
    } else if (operation == "close") {
      act = [](WebWindow& window) { gtk_window_close(window.window); };
    } else if (operation == "start_dragging") {
      act = start_dragging;
    } else if (operation == "internal_toggle_maximize") {
      act = toggle_maximize;
    } else {
      return false;
    }
    const auto label = call.args.find("label");
    const std::string target = label != call.args.end() && label->is_string()
                                   ? label->get<std::string>()
                                   : call.window_label;
    WebWindow* window = app_state(call.app).window(target);
    if (window == nullptr) {
      std::move(call.resolver).reject("window not found");
      return true;
    }
    act(*window);
    std::move(call.resolver).resolve("null");
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> window_plugin() {
  return std::make_unique<WindowPlugin>();
}

}  // namespace kg::shell
