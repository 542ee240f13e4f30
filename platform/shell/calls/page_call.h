// A call from the page as the shell hands it to the program: the command's name, its
// arguments, the resolver that answers it and the running application.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/runtime.h"

namespace kg::shell {

// What the page receives: a JSON value that its call resolves with, or one that it rejects with.
struct Answer {
  bool ok = true;
  std::string json;
};

// Answers one page call, once, from any thread: the answer travels to the user-interface thread
// through the main-thread hook and is delivered there. A resolver dropped without answering
// leaves the call to its owner.
class Resolver {
 public:
  using Sink = std::function<void(Answer)>;

  Resolver(runtime::MainThreadHook to_main_thread, Sink deliver);
  Resolver(Resolver&&) noexcept = default;
  Resolver& operator=(Resolver&&) noexcept = default;

  // Answers with JSON text (a result, or "null"). Bytes that are not UTF-8 reach the page as
  // U+FFFD.
  void resolve(std::string json) &&;
  // Answers with an error: the text reaches the page as a JSON string, with every byte sequence
  // that is not UTF-8 replaced by U+FFFD.
  void reject(std::string_view message) &&;

 private:
  void answer(Answer answer);
  runtime::MainThreadHook to_main_thread_;
  Sink deliver_;
};

struct FolderDialogRequest {
  std::string title;
  std::optional<std::string> start_folder;
};

// The running application as the shell offers it to commands.
class Application {
 public:
  virtual ~Application() = default;
  // Sends an event with a JSON payload to every page listener; callable from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // Asks the event loop to end the application with `code`; ends the process at once when the
  // request cannot be delivered.
  virtual void request_exit(int code) = 0;
  // Shows the native folder dialog and blocks the calling thread until the user decides; none
  // for a cancel or a choice that is no local folder. Never call it on the event-loop thread.
  virtual std::optional<std::string> pick_folder_blocking(const FolderDialogRequest& request) = 0;
  // The shared task runtime.
  virtual runtime::Runtime& runtime() = 0;
};

using RawBytes = std::vector<std::uint8_t>;
using Payload = std::variant<nlohmann::json, RawBytes>;

struct PageCall {
  std::string command;
  Payload payload;
  Resolver resolver;
  Application* app;
};

}  // namespace kg::shell
