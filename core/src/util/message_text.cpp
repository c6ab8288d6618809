#include "util/message_text.h"

#include "util/utf8.h"

namespace gyx {
namespace {

bool is_c0_or_del(unsigned char c) {
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

// True when the valid UTF-8 text at `i` starts with a C1 control (U+0080 to
// U+009F, encoded as C2 80 to C2 9F).
bool is_c1_at(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// The length of the bidirectional control (U+202A to U+202E, U+2066 to
// U+2069) that the valid UTF-8 text at `i` starts with, or 0. Raw, one
// reorders the text around it, so that a name can display reversed.
size_t bidi_control_at(std::string_view text, size_t i) {
  if (static_cast<unsigned char>(text[i]) != 0xE2 || i + 2 >= text.size()) return 0;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  const auto third = static_cast<unsigned char>(text[i + 2]);
  const bool embedding = second == 0x80 && third >= 0xAA && third <= 0xAE;  // U+202A..U+202E
  const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;    // U+2066..U+2069
  return embedding || isolate ? 3 : 0;
}

void append_hex_byte(std::string* out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out->append("\\x");
  out->push_back(kDigits[c >> 4]);
  out->push_back(kDigits[c & 0xF]);
}

// How many bytes at `i` of the valid UTF-8 `text` form a character that is
// escaped; 0 for one shown as it is.
size_t escaped_length(std::string_view text, size_t i) {
  if (is_c0_or_del(static_cast<unsigned char>(text[i]))) return 1;
  if (is_c1_at(text, i)) return 2;
  return bidi_control_at(text, i);
}

bool needs_escape(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (escaped_length(text, i) != 0) return true;
  }
  return false;
}

}  // namespace

std::string message_text(std::string_view bytes) {
  std::string text = display_text(bytes);
  if (!needs_escape(text)) return text;
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    const size_t n = escaped_length(text, i);
    if (n == 0) {
      out.push_back(text[i++]);
      continue;
    }
    for (const size_t end = i + n; i < end; ++i) {
      append_hex_byte(&out, static_cast<unsigned char>(text[i]));
    }
  }
  return out;
}

}  // namespace gyx
