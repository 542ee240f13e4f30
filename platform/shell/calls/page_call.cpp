#include "platform/shell/calls/page_call.h"

namespace kg::shell {

Resolver::Resolver(runtime::MainThreadHook to_main_thread, Sink deliver)
    : to_main_thread_(std::move(to_main_thread)), deliver_(std::move(deliver)) {}

void Resolver::resolve(std::string json) && {
  answer({true, std::move(json)});
}

void Resolver::reject(std::string_view message) && {
  answer({false, nlohmann::json(message).dump()});
}

void Resolver::answer(Answer answer) {
  to_main_thread_([deliver = std::move(deliver_), answer = std::move(answer)]() mutable {
    deliver(std::move(answer));
  });
}

}  // namespace kg::shell
