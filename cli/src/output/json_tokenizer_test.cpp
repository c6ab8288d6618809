/*
 * Tests JsonTokenizer on the kind and value of numbers by sign and width, on string escapes
 * decoded to UTF-8, and on a NUL byte ending the text. Each test builds a tokenizer over a local
 * string and calls `next` in order, checking the accessors after each token.
 */
#include "output/json_tokenizer.h"

#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(JsonTokenizer, NumbersByKindAndWidth) {
  using T = JsonToken;
  // Only the value field that matches the expected kind is checked; 0 fills the other.
  struct Case {
    std::string text;
    JsonToken token;
    uint64_t unsigned_value;
    int64_t integer_value;
  } cases[] = {
      {"0", T::Unsigned, 0, 0},
      {"18446744073709551615", T::Unsigned, UINT64_MAX, 0},
      {"18446744073709551616", T::Float, 0, 0},  // too wide: read as written
      {"-0", T::Integer, 0, 0},
      {"-9223372036854775808", T::Integer, 0, INT64_MIN},
      {"-9223372036854775809", T::Float, 0, 0},
      {"0.5", T::Float, 0, 0},
      {"1E+2", T::Float, 0, 0},
      {"1e400", T::Float, 0, 0},  // beyond a double: still a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The trailing ',' gives each number an end other than end of input, so the byte read past it
    // is counted and is then still returned as the next token.
    const std::string text = c.text + ",";
    JsonTokenizer tokens(text);
    ASSERT_EQ(tokens.next(), c.token);
    EXPECT_EQ(tokens.number_text(), c.text);
    if (c.token == T::Unsigned) {
      EXPECT_EQ(tokens.unsigned_value(), c.unsigned_value);
    }
    if (c.token == T::Integer) {
      EXPECT_EQ(tokens.integer_value(), c.integer_value);
    }
    // The ',' was read to see the number end, then taken back.
    EXPECT_EQ(tokens.bytes_read(), c.text.size() + 1);
    EXPECT_EQ(tokens.next(), T::ValueSeparator);
    EXPECT_EQ(tokens.next(), T::EndOfInput);
  }
}

TEST(JsonTokenizer, StringsAreDecoded) {
  JsonTokenizer tokens(R"( "a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000" )");
  ASSERT_EQ(tokens.next(), JsonToken::String);
  EXPECT_EQ(tokens.string(),
            std::string("a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80", 15) + std::string(1, '\0'));
}

TEST(JsonTokenizer, NulByteEndsTheText) {
  const std::string text("1 \0 2", 5);
  JsonTokenizer tokens(text);
  EXPECT_EQ(tokens.next(), JsonToken::Unsigned);
  EXPECT_EQ(tokens.next(), JsonToken::EndOfInput);
  // After "1" and the blank, the NUL is the third byte read, and it ends the text, so the "2"
  // after it is never reached.
  EXPECT_EQ(tokens.bytes_read(), 3u);
}

}  // namespace
}  // namespace gyx
