#include "parser/string_literal.h"

#include <cstring>

#include "parser/unicode.h"
#include "util/utf8.h"

namespace gyx::py {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool literal_is_verbatim(std::string_view body, bool bytes) {
  for (char c : body) {
    if (c == '\\' || c == '\r') return false;
    if (bytes && static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool decode_literal(std::string_view body, bool raw, bool bytes, std::string* out,
                    const char** error, size_t* error_at) {
  const size_t n = body.size();
  auto put = [&](char c) {
    if (out) out->push_back(c);
  };
  auto put_cp = [&](char32_t cp) {
    if (!out) return;
    if (bytes) out->push_back(static_cast<char>(cp));
    else append_utf8(cp, out);
  };
  for (size_t i = 0; i < n;) {
    char c = body[i];
    if (c == '\r') {
      put('\n');
      i += (i + 1 < n && body[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (bytes && static_cast<unsigned char>(c) >= 0x80) {
      *error = "bytes can only contain ASCII literal characters";
      *error_at = i;
      return false;
    }
    if (c != '\\') {
      put(c);
      ++i;
      continue;
    }
    if (i + 1 >= n) {  // a lone trailing backslash (only in raw f-string parts)
      put('\\');
      ++i;
      continue;
    }
    char e = body[i + 1];
    if (raw) {
      // A raw literal keeps the backslash; it only stops the next quote
      // from ending the literal.
      put('\\');
      ++i;
      continue;
    }
    size_t start = i;
    i += 2;
    switch (e) {
      case '\n': break;
      case '\r':
        if (i < n && body[i] == '\n') ++i;
        break;
      case '\\': put('\\'); break;
      case '\'': put('\''); break;
      case '"': put('"'); break;
      case 'a': put('\a'); break;
      case 'b': put('\b'); break;
      case 'f': put('\f'); break;
      case 'n': put('\n'); break;
      case 'r': put('\r'); break;
      case 't': put('\t'); break;
      case 'v': put('\v'); break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        unsigned v = static_cast<unsigned>(e - '0');
        for (int k = 0; k < 2 && i < n && body[i] >= '0' && body[i] <= '7'; ++k, ++i) {
          v = v * 8 + static_cast<unsigned>(body[i] - '0');
        }
        if (bytes) put(static_cast<char>(v & 0xFF));
        else put_cp(v);
        break;
      }
      case 'x': case 'u': case 'U': {
        if (bytes && e != 'x') {
          put('\\');
          put(e);
          break;
        }
        int digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        char32_t v = 0;
        for (int k = 0; k < digits; ++k) {
          int h = i + static_cast<size_t>(k) < n ? hex_value(body[i + static_cast<size_t>(k)]) : -1;
          if (h < 0) {
            *error = e == 'x' ? "truncated \\xXX escape"
                     : e == 'u' ? "truncated \\uXXXX escape"
                                : "truncated \\UXXXXXXXX escape";
            *error_at = start;
            return false;
          }
          v = v * 16 + static_cast<char32_t>(h);
        }
        i += static_cast<size_t>(digits);
        if (v > 0x10FFFF) {
          *error = "illegal Unicode character";
          *error_at = start;
          return false;
        }
        if (bytes) put(static_cast<char>(v));
        else put_cp(v);
        break;
      }
      case 'N': {
        if (bytes) {
          put('\\');
          put('N');
          break;
        }
        if (i >= n || body[i] != '{') {
          *error = "malformed \\N character escape";
          *error_at = start;
          return false;
        }
        size_t close = body.find('}', i + 1);
        if (close == std::string_view::npos || close == i + 1) {
          *error = "malformed \\N character escape";
          *error_at = start;
          return false;
        }
        int32_t cp = code_point_from_name(body.substr(i + 1, close - i - 1));
        if (cp < 0) {
          *error = "unknown Unicode character name";
          *error_at = start;
          return false;
        }
        put_cp(static_cast<char32_t>(cp));
        i = close + 1;
        break;
      }
      default:
        // Unknown escapes stay as written (Python only warns about them).
        put('\\');
        i = start + 1;
        break;
    }
  }
  return true;
}

}  // namespace gyx::py
