// The tokens of a JSON text (RFC 8259), for the report reader.
//
// The tokenizer reads the text one byte at a time, front to back, and
// keeps what messages need: how far it has read (a number is known to end
// only once the byte after it is read) and what it read since the current
// string or number began. Its words for bad tokens, the token names and the
// way a byte-order mark, a NUL byte and control bytes in messages are
// treated are those of the JSON library gyx used to read reports with
// (nlohmann json 3.11), so that messages stay as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gyx {

enum class JsonToken : uint8_t {
  BeginObject,     // {
  EndObject,       // }
  BeginArray,      // [
  EndArray,        // ]
  NameSeparator,   // :
  ValueSeparator,  // ,
  True,
  False,
  Null,
  String,
  Unsigned,    // a number without sign, fraction or exponent that fits 64 bits
  Integer,     // the same with a '-' that fits 64 signed bits
  Float,       // any other number
  EndOfInput,  // the end of the text, or a NUL byte
  Invalid,     // not a token; `error()` says why
};

class JsonTokenizer {
 public:
  // `text` must outlive the tokenizer.
  explicit JsonTokenizer(std::string_view text) : text_(text) {}

  // Reads the next token, white space before it skipped.
  JsonToken next();

  // After String: the decoded text, valid UTF-8.
  std::string& string() { return string_; }
  // After Unsigned and Integer: the value.
  uint64_t unsigned_value() const { return unsigned_; }
  int64_t integer_value() const { return integer_; }
  // After a number: its text.
  std::string_view number_text() const { return text_.substr(token_start_, pos_ - token_start_); }
  // After Invalid: what is wrong, in the library's words ("invalid literal").
  const char* error() const { return error_; }

  // What was read since the current string or number (or the text) began,
  // the byte read past a number excepted, with each byte below 0x20 shown
  // as "<U+00XX>": the library's "last read".
  std::string last_read() const;

  // Bytes read so far, a byte read past a number included.
  size_t bytes_read() const { return read_; }

  // How messages name a token: "'['", "string literal", "end of input"...
  static const char* name(JsonToken token);

 private:
  static constexpr int kEnd = -1;

  int get();     // the next byte, or kEnd
  void unget();  // takes back the byte `get` returned, unless kEnd
  JsonToken literal(std::string_view word, JsonToken token);
  JsonToken string_token();
  JsonToken number_token();
  bool utf8_tail(unsigned char lead);
  int hex4();
  JsonToken invalid(const char* error);

  std::string_view text_;
  size_t pos_ = 0;          // the next byte to read
  size_t read_ = 0;         // bytes read, at most one more than pos_
  int current_ = kEnd;      // the byte `get` returned last
  size_t token_start_ = 0;  // where the current string or number began
  bool first_ = true;       // before the first token
  std::string string_;
  uint64_t unsigned_ = 0;
  int64_t integer_ = 0;
  const char* error_ = "";
};

}  // namespace gyx
