#include "platform/shell/calls/page_call.h"

#include "platform/base/utf.h"

namespace kg::shell {

Resolver::Resolver(runtime::MainThreadHook to_main_thread, Sink deliver)
    : to_main_thread_(std::move(to_main_thread)), deliver_(std::move(deliver)) {}

void Resolver::resolve(std::string json) && {
  answer({true, std::move(json)});
}

void Resolver::reject(std::string_view message) && {
  answer({false, nlohmann::json(utf8_lossy(message)).dump()});
}

// Texts from the network or the operating system may hold bytes that are not UTF-8; the page
// receives them repaired. Repairing a JSON text leaves its structure as it was, since every byte
// that is not ASCII lies inside one of its strings.
void Resolver::answer(Answer answer) {
  if (!is_valid_utf8(answer.json))
    answer.json = utf8_lossy(answer.json);
  to_main_thread_([deliver = std::move(deliver_), answer = std::move(answer)]() mutable {
    deliver(std::move(answer));
  });
}

}  // namespace kg::shell
