/*
 * Gathers what the application is built from: the invoke key or the reason there is none, the
 * plugins, the invoke handler and the set-up hook. Each setter returns the builder, so calls
 * chain.
 */
#include "platform/shell/app.h"
#include "platform/shell/bridge/invoke_key.h"
#include "platform/shell/shell_plugins.h"

namespace kg::shell {

AppBuilder::AppBuilder() {
  if (Result<std::string> key = new_invoke_key()) {
    invoke_key_ = std::move(*key);
  } else {
    // A failed key does not stop construction; only the reason is kept.
    invoke_key_failure_ = "no invoke key: " + key.error();
  }
  // The shell's own plugins come first, before any added through plugin().
  plugins_.push_back(event_plugin());
  plugins_.push_back(window_plugin());
}

AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

}  // namespace kg::shell
