/*
 * Splits JSON text into tokens, one per call to next, for a reader that pulls them in order. pos_
 * is the next byte and current_ the last byte fetched (kEnd past the end). read_ is the farthest
 * position reached, even after an unget, and token_start_ is the first byte of the latest string
 * or number. A string token leaves its decoded bytes in string_, and a number leaves its value in
 * unsigned_ or integer_. A failure stores a message in error_ and returns Invalid; last_read and
 * name supply the other parts of an error text.
 */
#include "output/json_tokenizer.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "util/utf8.h"

namespace gyx {
namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// The library's message for an unescaped control byte in a string.
const char* control_error(int c) {
  // Indexed by the control byte itself, 0 to 0x1F, with one message for each.
  static constexpr const char* kErrors[] = {
      "invalid string: control character U+0000 (NUL) must be escaped to \\u0000",
      "invalid string: control character U+0001 (SOH) must be escaped to \\u0001",
      "invalid string: control character U+0002 (STX) must be escaped to \\u0002",
      "invalid string: control character U+0003 (ETX) must be escaped to \\u0003",
      "invalid string: control character U+0004 (EOT) must be escaped to \\u0004",
      "invalid string: control character U+0005 (ENQ) must be escaped to \\u0005",
      "invalid string: control character U+0006 (ACK) must be escaped to \\u0006",
      "invalid string: control character U+0007 (BEL) must be escaped to \\u0007",
      "invalid string: control character U+0008 (BS) must be escaped to \\u0008 or \\b",
      "invalid string: control character U+0009 (HT) must be escaped to \\u0009 or \\t",
      "invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n",
      "invalid string: control character U+000B (VT) must be escaped to \\u000B",
      "invalid string: control character U+000C (FF) must be escaped to \\u000C or \\f",
      "invalid string: control character U+000D (CR) must be escaped to \\u000D or \\r",
      "invalid string: control character U+000E (SO) must be escaped to \\u000E",
      "invalid string: control character U+000F (SI) must be escaped to \\u000F",
      "invalid string: control character U+0010 (DLE) must be escaped to \\u0010",
      "invalid string: control character U+0011 (DC1) must be escaped to \\u0011",
      "invalid string: control character U+0012 (DC2) must be escaped to \\u0012",
      "invalid string: control character U+0013 (DC3) must be escaped to \\u0013",
      "invalid string: control character U+0014 (DC4) must be escaped to \\u0014",
      "invalid string: control character U+0015 (NAK) must be escaped to \\u0015",
      "invalid string: control character U+0016 (SYN) must be escaped to \\u0016",
      "invalid string: control character U+0017 (ETB) must be escaped to \\u0017",
      "invalid string: control character U+0018 (CAN) must be escaped to \\u0018",
      "invalid string: control character U+0019 (EM) must be escaped to \\u0019",
      "invalid string: control character U+001A (SUB) must be escaped to \\u001A",
      "invalid string: control character U+001B (ESC) must be escaped to \\u001B",
      "invalid string: control character U+001C (FS) must be escaped to \\u001C",
      "invalid string: control character U+001D (GS) must be escaped to \\u001D",
      "invalid string: control character U+001E (RS) must be escaped to \\u001E",
      "invalid string: control character U+001F (US) must be escaped to \\u001F",
  };
  // c must be below 0x20; string_token checks this before calling.
  return kErrors[c];
}

}  // namespace

// At the end pos_ does not move, so repeated calls keep returning kEnd.
int JsonTokenizer::get() {
  if (pos_ == text_.size()) return current_ = kEnd;
  current_ = static_cast<unsigned char>(text_[pos_++]);
  // read_ only grows, so taking back a lookahead byte still leaves the farthest byte read on
  // record.
  read_ = std::max(read_, pos_);
  return current_;
}

void JsonTokenizer::unget() {
  // When get hit the end, pos_ was not advanced, so there is nothing to take back.
  if (current_ != kEnd) --pos_;
}

// Covers the bytes from token_start_ up to pos_, with any byte below 0x20 shown as <U+00XX>; for
// example, an LF inside a string reads as <U+000A>.
std::string JsonTokenizer::last_read() const {
  std::string out;
  for (char c : text_.substr(token_start_, pos_ - token_start_)) {
    if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("<U+{:04X}>", static_cast<unsigned char>(c));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The returned token carries no text; the message stays in error_.
JsonToken JsonTokenizer::invalid(const char* error) {
  error_ = error;
  return JsonToken::Invalid;
}

JsonToken JsonTokenizer::next() {
  // The byte-order check runs only before the first token.
  if (first_) {
    first_ = false;
    // A byte-order mark is skipped, but only a whole one.
    if (get() == 0xEF) {
      // The || stops at the first wrong byte: EF BB followed by '{' fails once the '{' has been
      // read, which puts the error at column 3.
      if (get() != 0xBB || get() != 0xBF)
        return invalid("invalid BOM; must be 0xEF 0xBB 0xBF if given");
    } else {
      // Any other first byte is put back for the token loop below; on an empty text nothing is put
      // back, because get did not advance.
      unget();
    }
  }
  // Only space, tab, LF and CR count as white space; after the loop, current_ holds the token's
  // first byte.
  do {
    get();
  } while (current_ == ' ' || current_ == '\t' || current_ == '\n' || current_ == '\r');
  if (current_ == '-' || is_digit(current_)) return number_token();
  switch (current_) {
    case '[':
      return JsonToken::BeginArray;
    case ']':
      return JsonToken::EndArray;
    case '{':
      return JsonToken::BeginObject;
    case '}':
      return JsonToken::EndObject;
    case ':':
      return JsonToken::NameSeparator;
    case ',':
      return JsonToken::ValueSeparator;
    case 't':
      return literal("true", JsonToken::True);
    case 'f':
      return literal("false", JsonToken::False);
    case 'n':
      return literal("null", JsonToken::Null);
    case '"':
      return string_token();
    case '\0':  // the library takes a NUL byte for the end of the text
    case kEnd:
      return JsonToken::EndOfInput;
    // Any other byte, such as a lone '+' or a non-ASCII byte.
    default:
      return invalid("invalid literal");
  }
}

JsonToken JsonTokenizer::literal(std::string_view word, JsonToken token) {
  // The first letter already matched in next, and each further byte must match; so nul} fails when
  // '}' is read where 'l' was expected.
  for (char c : word.substr(1)) {
    if (get() != c) return invalid("invalid literal");
  }
  return token;
}

JsonToken JsonTokenizer::string_token() {
  // The opening quote has already been read, so the token's text starts one byte back.
  token_start_ = pos_ - 1;
  // string_ collects the decoded value, with escapes resolved and without the quotes.
  string_.clear();
  for (;;) {
    int c = get();
    if (c == kEnd) return invalid("invalid string: missing closing quote");
    if (c == '"') return JsonToken::String;
    if (c < 0x20) return invalid(control_error(c));
    // Plain ASCII other than the backslash is copied unchanged, 0x7F included.
    if (c < 0x80 && c != '\\') {
      string_.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0x80) {
      // A well-formed sequence is copied as it is; the first byte that cannot continue it ends the
      // token.
      if (!utf8_tail(static_cast<unsigned char>(c)))
        return invalid("invalid string: ill-formed UTF-8 byte");
      continue;
    }
    // The byte after a backslash picks the escape, and only the eight JSON escapes are accepted.
    switch (get()) {
      case '"':
        string_.push_back('"');
        break;
      case '\\':
        string_.push_back('\\');
        break;
      case '/':
        string_.push_back('/');
        break;
      case 'b':
        string_.push_back('\b');
        break;
      case 'f':
        string_.push_back('\f');
        break;
      case 'n':
        string_.push_back('\n');
        break;
      case 'r':
        string_.push_back('\r');
        break;
      case 't':
        string_.push_back('\t');
        break;
      case 'u': {
        int code = hex4();
        if (code < 0) return invalid("invalid string: '\\u' must be followed by 4 hex digits");
        if (code >= 0xD800 && code <= 0xDBFF) {
          // A high surrogate needs a low one right after it.
          if (get() != '\\' || get() != 'u') {
            return invalid(
                "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          }
          int low = hex4();
          if (low < 0) return invalid("invalid string: '\\u' must be followed by 4 hex digits");
          if (low < 0xDC00 || low > 0xDFFF) {
            return invalid(
                "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
          }
          // Combines the pair into one code point: D83D then DE00 gives 0x10000 + (0x3D << 10) +
          // 0x200 = 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
          // A low surrogate that arrives here had no high one before it.
          return invalid("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
        }
        append_utf8(static_cast<char32_t>(code), &string_);
        break;
      }
      default:
        // This case also covers reaching the end of the text right after a backslash.
        return invalid("invalid string: forbidden character after backslash");
    }
  }
}

// Reads the bytes after the lead byte `lead` of a UTF-8 sequence into the
// string. False at the first byte that cannot continue it, which has been
// read.
bool JsonTokenizer::utf8_tail(unsigned char lead) {
  // The range of the second byte, and how many bytes follow in all.
  int low = 0x80, high = 0xBF, tail = 0;
  // A lead outside these three ranges cannot start a well-formed sequence, and it fails without
  // being stored.
  if (lead >= 0xC2 && lead <= 0xDF) {
    tail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    tail = 2;
    // The narrower second-byte limits after E0, ED, F0 and F4 keep out overlong forms, encoded
    // surrogates and code points above U+10FFFF; for example, E0 80 AF fails at 0x80 because low
    // is 0xA0.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    tail = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  // The lead is stored only once its range is known to be valid.
  string_.push_back(static_cast<char>(lead));
  for (int i = 0; i < tail; ++i) {
    int c = get();
    if (c < low || c > high) return false;
    string_.push_back(static_cast<char>(c));
    // Only the second byte has narrowed limits; every later byte must lie in 0x80 to 0xBF.
    low = 0x80;
    high = 0xBF;
  }
  return true;
}

// The value of the four hex digits after "\u", or -1 at the first byte
// that is none, which has been read.
int JsonTokenizer::hex4() {
  int code = 0;
  for (int i = 0; i < 4; ++i) {
    int c = get();
    int digit = is_digit(c)            ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return -1;
    // Each digit shifts in four bits, upper or lower case alike: 00e9 builds 0, 0, 0xE, 0xE9.
    code = code << 4 | digit;
  }
  return code;
}

// The grammar of RFC 8259: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
// The byte after the number is read, then taken back.
JsonToken JsonTokenizer::number_token() {
  // current_ already holds the sign or the first digit, one byte before pos_.
  token_start_ = pos_ - 1;
  bool negative = current_ == '-';
  bool whole = true;
  int c = current_;
  if (negative) {
    c = get();
    if (!is_digit(c)) return invalid("invalid number; expected digit after '-'");
  }
  // A leading zero takes no more digits, so in 012 the number ends after the 0 and the 1 starts
  // the next token.
  if (c == '0') {
    c = get();
  } else {
    do c = get();
    while (is_digit(c));
  }
  if (c == '.') {
    whole = false;
    if (!is_digit(get())) return invalid("invalid number; expected digit after '.'");
    do c = get();
    while (is_digit(c));
  }
  if (c == 'e' || c == 'E') {
    whole = false;
    c = get();
    if (c == '+' || c == '-') {
      if (!is_digit(get())) return invalid("invalid number; expected digit after exponent sign");
    } else if (!is_digit(c)) {
      return invalid("invalid number; expected '+', '-', or digit after exponent");
    }
    do c = get();
    while (is_digit(c));
  }
  unget();
  std::string_view number = number_text();
  // 2 gives Unsigned and -1 gives Integer, while 2.0 and 2e0 give Float even though their value is
  // whole.
  if (whole && !negative) {
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), unsigned_);
    // A value too large to fit, such as four hundred nines, makes from_chars report out of range
    // and falls through to Float.
    if (ec == std::errc()) return JsonToken::Unsigned;
  } else if (whole) {
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), integer_);
    if (ec == std::errc()) return JsonToken::Integer;
  }
  return JsonToken::Float;  // a whole number too large for 64 bits included
}

// Gives the wording for a token in syntax messages. The three number kinds share one name, and
// Invalid, which has no text of its own, falls through to <parse error>.
const char* JsonTokenizer::name(JsonToken token) {
  switch (token) {
    case JsonToken::BeginObject:
      return "'{'";
    case JsonToken::EndObject:
      return "'}'";
    case JsonToken::BeginArray:
      return "'['";
    case JsonToken::EndArray:
      return "']'";
    case JsonToken::NameSeparator:
      return "':'";
    case JsonToken::ValueSeparator:
      return "','";
    case JsonToken::True:
      return "true literal";
    case JsonToken::False:
      return "false literal";
    case JsonToken::Null:
      return "null literal";
    case JsonToken::String:
      return "string literal";
    case JsonToken::Unsigned:
    case JsonToken::Integer:
    case JsonToken::Float:
      return "number literal";
    case JsonToken::EndOfInput:
      return "end of input";
    case JsonToken::Invalid:
      break;
  }
  return "<parse error>";
}

}  // namespace gyx
