#include "main/spinner.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace gyx {
namespace {

constexpr const char* kGlyphs[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr size_t kGlyphCount = sizeof kGlyphs / sizeof kGlyphs[0];
constexpr auto kTick = std::chrono::milliseconds(80);

void write_stderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The terminal's width, so that a long message never wraps (a wrapped line
// could not be erased with one carriage return).
size_t terminal_columns() {
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

// At most `columns` characters of `text` (UTF-8; counted by code point).
std::string clip(const std::string& text, size_t columns) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == columns) return text.substr(0, i);
  }
  return text;
}

}  // namespace

Spinner::Spinner(bool visible) : visible_(visible) {
  const char* no_colour = std::getenv("NO_COLOR");
  colour_ = !(no_colour && *no_colour);
  if (visible_) ticker_ = std::thread([this] { tick_loop(); });
}

Spinner::~Spinner() {
  finish_and_clear();
}

void Spinner::set_message(std::string message) {
  if (!visible_) return;
  std::lock_guard lock(mutex_);
  message_ = std::move(message);
  if (!stopped_) draw_locked();
}

void Spinner::finish_and_clear() {
  if (!visible_) return;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    write_stderr("\r\x1b[2K");
  }
  wake_.notify_all();
  ticker_.join();
}

void Spinner::tick_loop() {
  std::unique_lock lock(mutex_);
  try {
    while (!stopped_) {
      draw_locked();
      frame_ = (frame_ + 1) % kGlyphCount;
      wake_.wait_for(lock, kTick, [this] { return stopped_; });
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: the ticker stops drawing rather than abort the process
    // (an exception may not leave a thread); the main thread reports it.
  }
}

void Spinner::draw_locked() {
  std::string glyph = kGlyphs[frame_];
  if (colour_) glyph = "\x1b[36m" + glyph + "\x1b[0m";
  std::string line = "\r" + glyph + " " + clip(message_, terminal_columns() - 3) + "\x1b[K";
  write_stderr(line);
}

}  // namespace gyx
