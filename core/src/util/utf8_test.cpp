#include "util/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(Utf8, ValidPrefixAndDisplayText) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string bytes;
    size_t valid_prefix;
    std::string display;
  } cases[] = {
      {"", 0, ""},
      {"plain ascii", 11, "plain ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", 10, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // An ill-formed byte after a long ASCII run (the eight-byte fast path).
      {"0123456789abc\xFFz", 13, "0123456789abc" + r + "z"},
      {"a\x80" "b", 1, "a" + r + "b"},                  // lone continuation byte
      {"\xC0\xAF", 0, r + r},                          // overlong '/'
      {"\xE2\x82", 0, r},                              // truncated sequence: one mark
      {"\xE2\x82x", 0, r + "x"},
      {"\xED\xA0\x80", 0, r + r + r},                  // a surrogate is not text
      {"\xF4\x90\x80\x80", 0, r + r + r + r},          // above U+10FFFF
      {"\xF0\x9F\x98", 0, r},                          // truncated four-byte form
      {"ok\xF5z", 2, "ok" + r + "z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_valid_prefix(c.bytes), c.valid_prefix) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid_prefix == c.bytes.size()) << c.bytes;
    EXPECT_EQ(display_text(c.bytes), c.display) << c.bytes;
  }
}

}  // namespace
}  // namespace gyx
