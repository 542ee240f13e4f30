#include "platform/os/thread.h"

#include <pthread.h>

#include <memory>
#include <string>

#include "platform/os/os_error.h"

namespace kg::os {
namespace {

struct ThreadStart {
  std::string name;
  const std::function<void()>* body;
};

void name_this_thread(const std::string& name) {
  // Linux keeps 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void* thread_main(void* data) {
  const auto& start = *static_cast<ThreadStart*>(data);
  name_this_thread(start.name);
  (*start.body)();
  return nullptr;
}

struct DetachedStart {
  std::string name;
  std::function<void()> body;
};

void* detached_thread_main(void* data) {
  const std::unique_ptr<DetachedStart> start(static_cast<DetachedStart*>(data));
  name_this_thread(start->name);
  start->body();
  return nullptr;
}

}  // namespace

Status run_on_new_thread(std::string_view name, std::size_t stack_bytes,
                         const std::function<void()>& body) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0)
    return fail(os_error_text(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  ThreadStart start{std::string(name), &body};
  pthread_t thread{};
  if (error == 0)
    error = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return fail(os_error_text(error));
  pthread_join(thread, nullptr);
  return {};
}

Status start_detached_thread(std::string_view name, std::size_t stack_bytes,
                             std::function<void()> body) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0)
    return fail(os_error_text(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0)
    error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto start = std::make_unique<DetachedStart>(std::string(name), std::move(body));
  pthread_t thread{};
  if (error == 0)
    error = pthread_create(&thread, &attributes, detached_thread_main, start.get());
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return fail(os_error_text(error));
  start.release();
  return {};
}

}  // namespace kg::os
