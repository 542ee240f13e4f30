// Results as values: a success value or an error, never an exception across module boundaries.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kg {

template <class E>
struct Failure {
  E error;
};

// Wraps any error so that it converts into any Result whose E can be built from it; std::decay_t
// drops references and const, so the Failure holds its own error.
template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

// A string literal yields Failure<std::string> here, not Failure<const char*>.
inline Failure<std::string> fail(const char* error) {
  return {std::string(error)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Any Failure<F> converts when E is constructible from F, so a function can return fail(...)
  // directly.
  template <class F>
  requires std::is_constructible_v<E, F&&> Result(Failure<F> failure)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // std::get throws std::bad_variant_access when the Result holds an error, so check ok() first.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  // Index 0 holds the value and index 1 the error; ok() reads only the index.
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  // A default-constructed Result<void> is a success.
  Result() = default;
  template <class F>
  requires std::is_constructible_v<E, F&&> Result(Failure<F> failure)
      : error_(std::move(failure.error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  E& error() & { return error_; }
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  // Built even on success, so E must be default-constructible; only failed_ decides ok().
  E error_{};
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace kg
