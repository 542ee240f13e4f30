/*
 * FakeApplication records every emit, exit request and folder dialog under one mutex, so its
 * runtime's workers may call it from any thread; the getters return copies. Dialog answers are
 * taken from a queue in the order they were queued. CallProbe builds a PageCall whose resolver
 * runs jobs inline and passes the answer to a promise in state shared with the probe. The resolver
 * keeps that state alive on its own, so a late answer still lands safely while the probe waits on
 * its future.
 */
#include "tests/support/fake_application.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kg::testing {

void FakeApplication::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::move(payload_json)});
}

void FakeApplication::request_exit(int code) {
  std::lock_guard lock(mutex_);
  exits_.push_back(code);
}

std::optional<std::string> FakeApplication::pick_folder_blocking(
    const shell::FolderDialogRequest& request) {
  std::lock_guard lock(mutex_);
  dialogs_.push_back(request);
  if (dialog_answers_.empty())
    return std::nullopt;
  // A queued answer may itself be nullopt, so a queued cancellation and an empty queue look the
  // same to the caller.
  std::optional<std::string> answer = dialog_answers_.front();
  dialog_answers_.pop_front();
  return answer;
}

void FakeApplication::queue_dialog_answer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  dialog_answers_.push_back(std::move(answer));
}

std::vector<Event> FakeApplication::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<int> FakeApplication::exit_requests() {
  std::lock_guard lock(mutex_);
  return exits_;
}

std::vector<shell::FolderDialogRequest> FakeApplication::dialog_requests() {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

CallProbe::CallProbe() : shared_(std::make_shared<Shared>()) {
  future_ = shared_->promise.get_future();
}

shell::PageCall CallProbe::make(FakeApplication& app, std::string name, shell::Payload payload) {
  // The "main thread" of these tests is whichever thread answers: the hook runs jobs at once.
  shell::Resolver resolver([](const runtime::Job& job) { job(); },
                           [shared = shared_](shell::Answer answer) {
                             // The count is taken under the lock, so two answers racing from
                             // different threads cannot both reach set_value, which throws on a
                             // second call.
                             std::lock_guard lock(shared->mutex);
                             if (++shared->answers == 1) {
                               shared->promise.set_value(std::move(answer));
                             } else {
                               // The second answer is dropped; the future keeps the first.
                               ADD_FAILURE() << "a page call was answered twice";
                             }
                           });
  // The application is held by pointer, so it must outlive the call.
  return {std::move(name), std::move(payload), std::move(resolver), &app};
}

shell::PageCall CallProbe::make(FakeApplication& app, std::string name,
                                std::string_view json_arguments) {
  // parse throws on malformed text, which surfaces at the make call.
  return make(app, std::move(name), nlohmann::json::parse(json_arguments));
}

std::optional<shell::Answer> CallProbe::wait() {
  // After a timeout the future is still valid and wait may be called again. After an answer, get
  // has emptied the future, so wait must not be called again.
  if (future_.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    return std::nullopt;
  return future_.get();
}

bool CallProbe::answered() {
  std::lock_guard lock(shared_->mutex);
  // True as soon as the resolver has run, even before wait has fetched the answer.
  return shared_->answers > 0;
}

}  // namespace kg::testing
