// POSIX threads, for the stack size that std::thread cannot set.
#include "platform/runtime/pool_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kg::runtime {
namespace {

// Takes ownership of the heap body passed through void*, so it is freed when the body returns.
void* run_body(void* body) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return nullptr;
}

}  // namespace

struct PoolThread::Native {
  pthread_t id{};
  bool joined = false;
};

PoolThread::PoolThread(std::function<void()> body) : native_(std::make_unique<Native>()) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  // The body goes on the heap because the thread may run after the constructor returns; run_body
  // frees it.
  auto* owned = new std::function<void()>(std::move(body));
  const int error = pthread_create(&native_->id, &attributes, run_body, owned);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // pthread_create returns its error number rather than setting errno, hence strerror(error).
    std::fprintf(stderr, "unable to create a runtime thread: %s\n", std::strerror(error));
    std::abort();
  }
}

// Moving leaves the source's native_ null, which the destructor checks.
PoolThread::PoolThread(PoolThread&&) noexcept = default;
PoolThread& PoolThread::operator=(PoolThread&&) noexcept = default;

PoolThread::~PoolThread() {
  // joined prevents a second pthread_join after an explicit join().
  if (native_ && !native_->joined)
    join();
}

void PoolThread::join() {
  pthread_join(native_->id, nullptr);
  native_->joined = true;
}

}  // namespace kg::runtime
