// Page calls: every message of the bridge passes the page-call check, then goes to the program's
// dispatcher or to a plugin of the shell; answers and events go back by evaluating the bridge's
// functions in the page.
#include "platform/shell/bridge/page_bridge.h"
#include "platform/shell/linux/app_state.h"
#include "platform/shell/linux/main_loop.h"

namespace kg::shell {
namespace {

// A resolver whose answer reaches call `id` of the window's current document, if it is still
// there when the answer arrives.
Resolver resolver_for(AppState& state, const WebWindow& window, std::uint64_t id) {
  return Resolver(
      [](runtime::Job job) { post_to_main_loop(std::move(job)); },
      [state = &state, label = window.label, document = window.document, id](const Answer& answer) {
        WebWindow* target = state->window(label);
        if (target != nullptr && target->document == document)
          run_page_script(*target, answer_script(id, answer.ok, answer.json));
      });
}

Plugin* find_plugin(AppState& state, std::string_view name) {
  for (const std::unique_ptr<Plugin>& plugin : state.plugins) {
    if (plugin->name() == name)
      return plugin.get();
  }
  return nullptr;
}

}  // namespace

void handle_page_message(AppState& state, WebWindow& window, std::string_view text) {
  std::optional<BridgeMessage> message = parse_bridge_message(text);
  if (!message)
    return;
  const char* uri = webkit_web_view_get_uri(window.view);
  const CallOrigin origin{uri != nullptr ? uri : "", window.label, window.label};
  const CallRoute route =
      check_page_call(state.context->grant, state.facts, origin, message->key, message->name);

  if (std::holds_alternative<DropCall>(route))
    return;
  if (const auto* refuse = std::get_if<Refuse>(&route)) {
    resolver_for(state, window, message->id).reject(refuse->message);
    return;
  }
  if (std::holds_alternative<ToDispatcher>(route)) {
    PageCall call{message->name, std::move(message->args), resolver_for(state, window, message->id),
                  state.app};
    if (!state.invoke_handler || !state.invoke_handler(std::move(call)))
      resolver_for(state, window, message->id).reject(command_not_found(message->name));
    return;
  }
  const auto& target = std::get<ToPlugin>(route);
  Plugin* plugin = find_plugin(state, target.plugin);
  PluginCall call{std::move(message->args), resolver_for(state, window, message->id), window.label,
                  *state.app};
  if (plugin == nullptr || !plugin->handle(target.operation, call))
    resolver_for(state, window, message->id).reject(command_not_found(target.operation));
}

void deliver_event(AppState& state, std::string_view event, std::string_view payload_json) {
  for (const EventDelivery& delivery : state.events.listeners(event)) {
    if (WebWindow* window = state.window(delivery.window_label)) {
      run_page_script(*window, event_script(delivery.callback_id, event, delivery.subscription_id,
                                            payload_json));
    }
  }
}

}  // namespace kg::shell
