// An open file descriptor that this object alone closes.
#pragma once

#include <unistd.h>

#include <utility>

namespace kg::os {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      close_held();
      fd_ = other.release();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close_held(); }

  // Whether it holds an open file (the call that made it succeeded).
  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  void close_held() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int fd_;
};

}  // namespace kg::os
