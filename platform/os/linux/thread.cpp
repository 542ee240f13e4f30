/*
 * Runs a body on a new pthread with a chosen stack size and a name the system tools show, either
 * as a Thread to be joined or detached. Each start puts the name and body on the heap and passes a
 * raw pointer to the thread's entry function. A Thread keeps its Native in a unique_ptr, so moving
 * the Thread leaves that pointer valid, and destroying a Thread that has not been joined joins it
 * first, so the Native outlives the running body. A detached start hands its record over to the
 * new thread only once creation has succeeded.
 */
#include "platform/os/thread.h"

#include <pthread.h>

#include <memory>
#include <string>

#include "platform/os/os_error.h"

namespace kg::os {
namespace {

// The system limit is 16 bytes including the terminating NUL, and a longer name is refused rather
// than cut, so "a-very-long-thread-name" is cut here to "a-very-long-thr".
void name_this_thread(const std::string& name) {
  // Linux keeps 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

struct DetachedStart {
  std::string name;
  std::function<void()> body;
};

void* detached_thread_main(void* data) {
  // Takes ownership of the record that start_detached_thread released, so it is freed when the
  // body returns.
  const std::unique_ptr<DetachedStart> start(static_cast<DetachedStart*>(data));
  name_this_thread(start->name);
  start->body();
  return nullptr;
}

// Starts `main(data)` on a new thread with a stack of `stack_bytes`, joinable or detached.
// Gives 0 or the error number.
int create_thread(pthread_t& id, std::size_t stack_bytes, bool detached, void* (*main)(void*),
                  void* data) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0)
    return error;
  // The attributes are destroyed on every path once initialized; a stack below the system minimum
  // fails here with EINVAL, and the thread is then never created.
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0 && detached)
    error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (error == 0)
    error = pthread_create(&id, &attributes, main, data);
  pthread_attr_destroy(&attributes);
  return error;
}

}  // namespace

struct Thread::Native {
  std::string name;
  std::function<void()> body;
  pthread_t id{};
  bool joined = false;

  // Reads the Native through a pointer rather than owning it: the Thread holds it, and its
  // destructor joins before freeing it.
  static void* thread_main(void* data) {
    const Native& native = *static_cast<const Native*>(data);
    name_this_thread(native.name);
    native.body();
    return nullptr;
  }
};

Result<Thread> Thread::start(std::string_view name, std::size_t stack_bytes,
                             std::function<void()> body) {
  auto native = std::make_unique<Native>(Native{std::string(name), std::move(body)});
  // Passed as joinable (detached is false), so join() and the destructor can wait for it;
  // native.get() stays valid after the move into Thread.
  if (const int error =
          create_thread(native->id, stack_bytes, false, Native::thread_main, native.get());
      error != 0)
    return fail(os_error_text(error));
  return Thread(std::move(native));
}

Thread::Thread(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Thread::Thread(Thread&&) noexcept = default;

Thread::~Thread() {
  if (native_ && !native_->joined)
    join();
}

void Thread::join() {
  pthread_join(native_->id, nullptr);
  native_->joined = true;
}

Status start_detached_thread(std::string_view name, std::size_t stack_bytes,
                             std::function<void()> body) {
  // If creation fails, `start` still owns the record and frees it on return.
  auto start = std::make_unique<DetachedStart>(DetachedStart{std::string(name), std::move(body)});
  pthread_t thread{};
  if (const int error = create_thread(thread, stack_bytes, true, detached_thread_main, start.get());
      error != 0)
    return fail(os_error_text(error));
  (void)start.release();  // The thread owns it now.
  return {};
}

}  // namespace kg::os
