// The one shape of a failure returned by a function: `Result<T, E>` holds
// either the value the function made or the error that prevented it, and
// `Status<E>` is the same without a value. Failures travel as these values up
// to the driver, which decides to end the process; nothing below it throws
// across a module boundary, and nothing below it exits except the two checks
// (which end the run with their verdict's exit code) and the report
// generator (which exits with code 1 on failure).
//
// `E` is the error's own record (`ConfigError`, `DiscoveryError`,
// `PatchError`, `RunError`, or the system's text as a std::string). Build a
// failure with `failure(error)`, so that a value and an error of the same
// type cannot be confused:
//
//   Result<std::string, std::string> read(...) {
//     if (...) return failure(system_error_text(errno));
//     return text;
//   }
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace gyx {

// An error on its way into a Result or Status.
template <typename E>
struct Failure {
  E error;
};

template <typename E>
Failure<std::decay_t<E>> failure(E&& error) {
  return {std::forward<E>(error)};
}

// The value of a Status: success carries nothing.
struct Success {};

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  // A Status starts as success; a Result with a value has no default.
  Result() requires std::is_same_v<T, Success> : v_(std::in_place_index<0>) {}
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <typename G>
  Result(Failure<G> f) : v_(std::in_place_index<1>, std::move(f.error)) {}

  bool ok() const { return v_.index() == 0; }

  // The value; only when ok().
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The error; only when !ok().
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// Success, or the error that prevented it.
template <typename E>
using Status = Result<Success, E>;

// A failure that ends the run: the message for standard error (with its
// final newline, without the "error: " prefix) and the exit code. The driver
// writes the message through `console::error` and exits with the code.
struct RunError {
  std::string message;
  int exit_code = 1;
};

}  // namespace gyx
