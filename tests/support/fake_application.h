// The shell's side of a page call, for tests: an application that records events and exit
// requests and answers folder dialogs from a script, and page calls whose answers can be awaited.
#pragma once

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/calls/page_call.h"

namespace kg::testing {

struct Event {
  std::string name;
  std::string payload;
};

class FakeApplication : public shell::Application {
 public:
  explicit FakeApplication(std::size_t workers = 2) : runtime_(workers) {}

  void emit(std::string_view event, std::string payload_json) override;
  void request_exit(int code) override;
  std::optional<std::string> pick_folder_blocking(
      const shell::FolderDialogRequest& request) override;
  runtime::Runtime& runtime() override { return runtime_; }

  // The next folder dialog answers this (none: cancelled).
  void queue_dialog_answer(std::optional<std::string> answer);

  std::vector<Event> events();
  std::vector<int> exit_requests();
  std::vector<shell::FolderDialogRequest> dialog_requests();

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
  std::vector<int> exits_;
  std::vector<shell::FolderDialogRequest> dialogs_;
  std::deque<std::optional<std::string>> dialog_answers_;
  runtime::Runtime runtime_;
};

// One page call and its answer. The answer arrives once; a second answer fails the test.
class CallProbe {
 public:
  CallProbe();
  shell::PageCall make(FakeApplication& app, std::string name, shell::Payload payload);
  shell::PageCall make(FakeApplication& app, std::string name, std::string_view json_arguments);
  // Waits up to ten seconds for the answer; none when it did not come.
  std::optional<shell::Answer> wait();
  // True when the call was answered by now.
  bool answered();

 private:
  struct Shared {
    std::mutex mutex;
    int answers = 0;
    std::promise<shell::Answer> promise;
  };
  std::shared_ptr<Shared> shared_;
  std::future<shell::Answer> future_;
};

}  // namespace kg::testing
