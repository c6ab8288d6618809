/*
 * Writes a JSON string literal in one left-to-right pass. Runs of plain ASCII are appended whole,
 * non-ASCII bytes go through the UTF-8 decoder, and quotes, backslashes and control bytes get
 * escapes. json_string wraps the same routine for a fresh string.
 */
#include "output/json_string.h"

#include "util/utf8.h"

namespace gyx {

void append_json_string(std::string_view text, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->push_back('"');
  size_t pos = 0;
  while (pos < text.size()) {
    // Runs that need nothing are copied whole.
    size_t plain = pos;
    while (plain < text.size()) {
      auto b = static_cast<unsigned char>(text[plain]);
      // 0x7F does not stop a run, so it is copied raw; a run ends only at a byte below 0x20, a
      // non-ASCII byte, a quote or a backslash.
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++plain;
    }
    out->append(text, pos, plain - pos);
    pos = plain;
    if (pos == text.size()) break;
    auto b = static_cast<unsigned char>(text[pos]);
    if (b >= 0x80) {
      size_t start = pos;
      // next_code_point moves pos past either the whole sequence or the ill-formed bytes, so the
      // bytes a, 0xFF, b come out as a, U+FFFD, b.
      if (next_code_point(text, &pos) == kInvalidCodePoint) {
        out->append("\xEF\xBF\xBD");
      } else {
        out->append(text, start, pos - start);
      }
      continue;
    }
    ++pos;
    switch (b) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\b':
        out->append("\\b");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\f':
        out->append("\\f");
        break;
      case '\r':
        out->append("\\r");
        break;
      default:
        out->append("\\u00");
        out->push_back(kHex[b >> 4]);
        out->push_back(kHex[b & 0xF]);
        break;
    }
  }
  out->push_back('"');
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(text, &out);
  return out;
}

}  // namespace gyx
