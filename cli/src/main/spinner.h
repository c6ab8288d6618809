// The progress spinner: one line on standard error, a rotating cyan glyph, a
// blank and the current message, redrawn every 80 ms by its own ticker
// thread.
//
// A hidden spinner draws nothing and starts no thread; the driver hides it in
// verbose and JSON modes and when standard error is not a terminal. Messages
// come from the main thread; drawing and clearing are serialised by a mutex,
// but other writers to standard error are not coordinated with it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace gyx {

class Spinner {
 public:
  // Starts the ticker when `visible`. The message starts empty.
  explicit Spinner(bool visible);
  // Clears the line (when still shown) and stops the ticker.
  ~Spinner();
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

  bool visible() const { return visible_; }

  // Replaces the message and redraws at once.
  void set_message(std::string message);

  // Stops the ticker and erases the spinner line, leaving the cursor at the
  // start of an empty line. Later calls do nothing.
  void finish_and_clear();

 private:
  void tick_loop();
  void draw_locked();

  bool visible_;
  bool colour_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string message_;
  size_t frame_ = 0;
  bool stopped_ = false;
  std::thread ticker_;
};

}  // namespace gyx
