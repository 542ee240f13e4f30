// The event plugin: pages subscribe to events by name and may send events of their own; every
// subscription of a page ends with its document.
#include "platform/shell/calls/arguments.h"
#include "platform/shell/linux/app_state.h"
#include "platform/shell/shell_plugins.h"

namespace kg::shell {
namespace {

class EventPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }

  bool handle(std::string_view operation, PluginCall& call) override {
    if (operation == "listen") {
      listen(call);
    } else if (operation == "unlisten") {
      unlisten(call);
    } else if (operation == "emit") {
      emit(call);
    } else {
      return false;
    }
    return true;
  }

 private:
  // {event, target, handler}: every event is sent to all listeners, so any target listens to all.
  static void listen(PluginCall& call) {
    auto event = string_argument(call.args, "listen", "event");
    if (!event)
      return std::move(call.resolver).reject(event.error());
    auto handler = unsigned_argument(call.args, "listen", "handler");
    if (!handler)
      return std::move(call.resolver).reject(handler.error());
    const std::uint64_t id =
        app_state(call.app).events.listen(std::move(*event), call.window_label, *handler);
    std::move(call.resolver).resolve(std::to_string(id));
  }

  static void unlisten(PluginCall& call) {
    auto event = string_argument(call.args, "unlisten", "event");
    if (!event)
      return std::move(call.resolver).reject(event.error());
    auto id = unsigned_argument(call.args, "unlisten", "eventId");
    if (!id)
      return std::move(call.resolver).reject(id.error());
    app_state(call.app).events.unlisten(*event, *id);
    std::move(call.resolver).resolve("null");
  }

  // {event, payload}: to every listener, the emitting page's own included.
  static void emit(PluginCall& call) {
    auto event = string_argument(call.args, "emit", "event");
    if (!event)
      return std::move(call.resolver).reject(event.error());
    const auto payload = call.args.find("payload");
    call.app.emit(*event, payload == call.args.end() ? "null" : payload->dump());
    std::move(call.resolver).resolve("null");
  }
};

}  // namespace

std::unique_ptr<Plugin> event_plugin() {
  return std::make_unique<EventPlugin>();
}

}  // namespace kg::shell
