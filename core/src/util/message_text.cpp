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

void append_hex_byte(std::string* out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out->append("\\x");
  out->push_back(kDigits[c >> 4]);
  out->push_back(kDigits[c & 0xF]);
}

bool needs_escape(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_c0_or_del(static_cast<unsigned char>(text[i])) || is_c1_at(text, i)) return true;
  }
  return false;
}

}  // namespace

std::string message_text(std::string_view bytes) {
  std::string text = display_text(bytes);
  if (!needs_escape(text)) return text;
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_c0_or_del(c)) {
      append_hex_byte(&out, c);
    } else if (is_c1_at(text, i)) {
      append_hex_byte(&out, c);
      append_hex_byte(&out, static_cast<unsigned char>(text[++i]));
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace gyx
