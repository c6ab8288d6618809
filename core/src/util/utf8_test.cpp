#include "util/utf8.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/utf8.h>

namespace gyx {
namespace {

TEST(Utf8, ValidPrefixAndDisplayText) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string bytes;
    size_t valid_prefix;
    std::string display;
  };
  std::vector<Case> cases = {
      {"", 0, ""},
      {"plain ascii", 11, "plain ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", 10, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // An ill-formed byte after a long ASCII run (the eight-byte fast path).
      {"0123456789abc\xFFz", 13, "0123456789abc" + r + "z"},
      {"a\x80"
       "b",
       1, "a" + r + "b"},      // lone continuation byte
      {"\xC0\xAF", 0, r + r},  // overlong '/'
      {"\xE2\x82", 0, r},      // truncated sequence: one mark
      {"\xE2\x82x", 0, r + "x"},
      {"\xED\xA0\x80", 0, r + r + r},          // a surrogate is not text
      {"\xF4\x90\x80\x80", 0, r + r + r + r},  // above U+10FFFF
      {"\xF0\x9F\x98", 0, r},                  // truncated four-byte form
      {"ok\xF5z", 2, "ok" + r + "z"},
  };
  // An ill-formed byte on each side of the 64- and 32-byte steps of the
  // fast path, after valid two-byte characters too.
  const std::string run(130, 'x');
  for (size_t at : {31, 32, 33, 63, 64, 65, 127, 128}) {
    std::string bytes = run.substr(0, at) + "\xFF" + run.substr(0, 70);
    std::string display = run.substr(0, at) + r + run.substr(0, 70);
    cases.push_back({bytes, at, display});
    cases.push_back({"\xC3\xA9" + bytes, at + 2, "\xC3\xA9" + display});
  }
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_valid_prefix(c.bytes), c.valid_prefix) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid_prefix == c.bytes.size()) << c.bytes;
    EXPECT_EQ(display_text(c.bytes), c.display) << c.bytes;
  }
}

TEST(Utf8, NextCodePoint) {
  struct Case {
    std::string_view text;
    char32_t want;
    size_t advance;
  } cases[] = {
      {"a", U'a', 1},
      {"\xc3\xa9x", U'\u00e9', 2},
      {"\xe4\xb8\xad", U'\u4e2d', 3},
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4},
      {"\xff", kInvalidCodePoint, 1},
      {"\xc3", kInvalidCodePoint, 1},  // truncated at the end
      {"\xe4\xb8"
       "a",
       kInvalidCodePoint, 2},                  // truncated before an ASCII byte
      {"\xed\xa0\x80", kInvalidCodePoint, 1},  // encoded surrogate
      {"\xc0\xaf", kInvalidCodePoint, 1},      // overlong form
      {"\xe0\x80\x80", kInvalidCodePoint, 1},  // overlong three-byte form
      {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4},
      {"\xf4\x90\x80\x80", kInvalidCodePoint, 1},  // above U+10FFFF
      {"\xf0\x9f\x98"
       "a",
       kInvalidCodePoint, 3},  // truncated four-byte form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    size_t pos = 0;
    EXPECT_EQ(next_code_point(c.text, &pos), c.want);
    EXPECT_EQ(pos, c.advance);
  }
}

TEST(Utf8, AppendUtf8RoundTrips) {
  for (char32_t cp : {U'\0', U'a', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000',
                      U'\U0010FFFF'}) {
    std::string text;
    append_utf8(cp, &text);
    size_t pos = 0;
    EXPECT_EQ(next_code_point(text, &pos), cp);
    EXPECT_EQ(pos, text.size());
  }
  std::string surrogate;  // Python literals may hold lone surrogates: written, not refused
  append_utf8(0xD800, &surrogate);
  EXPECT_EQ(surrogate, "\xED\xA0\x80");
}

// ICU's decoder is an independent reading of the same rule: every maximal
// ill-formed subsequence is one bad character. Random strings drawn mostly
// from the bytes where the rule has edges (lead bytes, continuation ranges,
// overlong and surrogate boundaries) must decode and display the same.
TEST(Utf8, AgreesWithIcuOnRandomBytes) {
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(20261214);
  for (int round = 0; round < 200000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) {
      b = static_cast<char>(random() % 2 ? edges[random() % std::size(edges)] : random() % 256);
    }
    std::string icu_display;
    size_t pos = 0;
    while (pos < bytes.size()) {
      const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
      int32_t i = static_cast<int32_t>(pos);
      UChar32 c;
      U8_NEXT(s, i, static_cast<int32_t>(bytes.size()), c);
      size_t ours = pos;
      char32_t cp = next_code_point(bytes, &ours);
      ASSERT_EQ(ours, static_cast<size_t>(i)) << testing::PrintToString(bytes);
      ASSERT_EQ(cp, c < 0 ? kInvalidCodePoint : static_cast<char32_t>(c))
          << testing::PrintToString(bytes);
      icu_display += c < 0 ? std::string("\xEF\xBF\xBD") : bytes.substr(pos, i - pos);
      pos = static_cast<size_t>(i);
    }
    ASSERT_EQ(display_text(bytes), icu_display) << testing::PrintToString(bytes);
    ASSERT_EQ(is_valid_utf8(bytes), icu_display == bytes) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace gyx
