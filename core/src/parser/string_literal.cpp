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

// Decodes one literal body from front to back; each kind of escape is one
// step. A failure leaves its message and position in `error`, `error_at`.
class LiteralDecoder {
 public:
  LiteralDecoder(std::string_view body, bool bytes, std::string* out)
      : body_(body), bytes_(bytes), out_(out) {}

  bool run(bool raw);

  const char* error = nullptr;
  size_t error_at = 0;

 private:
  size_t size() const { return body_.size(); }
  void put(char c) {
    if (out_) out_->push_back(c);
  }
  void put_code_point(char32_t cp) {
    if (!out_) return;
    if (bytes_) out_->push_back(static_cast<char>(cp));
    else append_utf8(cp, out_);
  }
  bool fail(const char* message, size_t at) {
    error = message;
    error_at = at;
    return false;
  }
  bool escape();
  void octal_escape();
  bool hex_escape(char kind, size_t start);
  bool named_escape(size_t start);

  std::string_view body_;
  bool bytes_;
  std::string* out_;
  size_t i_ = 0;
};

bool LiteralDecoder::run(bool raw) {
  const size_t n = size();
  if (!out_ && !bytes_) {
    // Only checked, not decoded: nothing but an escape can be wrong, so the
    // check goes from backslash to backslash.
    if (raw) return true;
    for (;;) {
      const void* hit = i_ < n ? std::memchr(body_.data() + i_, '\\', n - i_) : nullptr;
      if (!hit) return true;
      i_ = static_cast<size_t>(static_cast<const char*>(hit) - body_.data());
      if (i_ + 1 >= n) return true;  // a lone trailing backslash stays as written
      if (!escape()) return false;
    }
  }
  while (i_ < n) {
    char c = body_[i_];
    if (c == '\r') {
      put('\n');
      i_ += (i_ + 1 < n && body_[i_ + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (bytes_ && static_cast<unsigned char>(c) >= 0x80) {
      return fail("bytes can only contain ASCII literal characters", i_);
    }
    // A raw literal keeps its backslashes: they only stop the next quote
    // from ending the literal. So does a lone trailing backslash (only in
    // raw f-string parts).
    if (c != '\\' || raw || i_ + 1 >= n) {
      put(c);
      ++i_;
      continue;
    }
    if (!escape()) return false;
  }
  return true;
}

// The escape at i_: a backslash and at least one character after it.
bool LiteralDecoder::escape() {
  size_t start = i_;
  char e = body_[i_ + 1];
  i_ += 2;
  switch (e) {
    case '\n':
      return true;
    case '\r':
      if (i_ < size() && body_[i_] == '\n') ++i_;
      return true;
    case '\\':
      put('\\');
      return true;
    case '\'':
      put('\'');
      return true;
    case '"':
      put('"');
      return true;
    case 'a':
      put('\a');
      return true;
    case 'b':
      put('\b');
      return true;
    case 'f':
      put('\f');
      return true;
    case 'n':
      put('\n');
      return true;
    case 'r':
      put('\r');
      return true;
    case 't':
      put('\t');
      return true;
    case 'v':
      put('\v');
      return true;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      octal_escape();
      return true;
    case 'x':
    case 'u':
    case 'U':
      return hex_escape(e, start);
    case 'N':
      return named_escape(start);
    default:
      // Unknown escapes stay as written (Python only warns about them).
      put('\\');
      i_ = start + 1;
      return true;
  }
}

// \o, \oo or \ooo; i_ is just past the first digit.
void LiteralDecoder::octal_escape() {
  unsigned v = static_cast<unsigned>(body_[i_ - 1] - '0');
  for (int k = 0; k < 2 && i_ < size() && body_[i_] >= '0' && body_[i_] <= '7'; ++k, ++i_) {
    v = v * 8 + static_cast<unsigned>(body_[i_] - '0');
  }
  if (bytes_) put(static_cast<char>(v & 0xFF));
  else put_code_point(v);
}

// \xXX, \uXXXX or \UXXXXXXXX; bytes literals know only \x and keep the
// others as written.
bool LiteralDecoder::hex_escape(char kind, size_t start) {
  if (bytes_ && kind != 'x') {
    put('\\');
    put(kind);
    return true;
  }
  int digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 8;
  char32_t v = 0;
  for (int k = 0; k < digits; ++k) {
    size_t at = i_ + static_cast<size_t>(k);
    int h = at < size() ? hex_value(body_[at]) : -1;
    if (h < 0) {
      return fail(kind == 'x'   ? "truncated \\xXX escape"
                  : kind == 'u' ? "truncated \\uXXXX escape"
                                : "truncated \\UXXXXXXXX escape",
                  start);
    }
    v = v * 16 + static_cast<char32_t>(h);
  }
  i_ += static_cast<size_t>(digits);
  if (v > 0x10FFFF) return fail("illegal Unicode character", start);
  if (bytes_) put(static_cast<char>(v));
  else put_code_point(v);
  return true;
}

// \N{name}; bytes literals keep it as written.
bool LiteralDecoder::named_escape(size_t start) {
  if (bytes_) {
    put('\\');
    put('N');
    return true;
  }
  if (i_ >= size() || body_[i_] != '{') return fail("malformed \\N character escape", start);
  size_t close = body_.find('}', i_ + 1);
  if (close == std::string_view::npos || close == i_ + 1)
    return fail("malformed \\N character escape", start);
  int32_t cp = code_point_from_name(body_.substr(i_ + 1, close - i_ - 1));
  if (cp < 0) return fail("unknown Unicode character name", start);
  put_code_point(static_cast<char32_t>(cp));
  i_ = close + 1;
  return true;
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
  LiteralDecoder decoder(body, bytes, out);
  if (decoder.run(raw)) return true;
  *error = decoder.error;
  *error_at = decoder.error_at;
  return false;
}

}  // namespace gyx::py
