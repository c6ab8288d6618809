#include "util/message_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(MessageText, EscapesControlCharactersOnly) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"src/pkg/a.py", "src/pkg/a.py"},
      // Printable text stays as it is: non-ASCII, backslashes, tabs, quotes.
      {"caf\xC3\xA9\\x1b\t'\"", "caf\xC3\xA9\\x1b\t'\""},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},  // terminal title, BEL
      {"a\0b"s, "a\\x00b"},
      {"one\ntwo\rthree\x7f", "one\\x0atwo\\x0dthree\\x7f"},
      {"csi \xC2\x9B"
       "2J",
       "csi \\xc2\\x9b2J"},                       // C1 control U+009B
      {"nbsp \xC2\xA0 ok", "nbsp \xC2\xA0 ok"},   // U+00A0 is not a control
      {"bad \xFF\x1b", "bad \xEF\xBF\xBD\\x1b"},  // ill-formed byte as U+FFFD
      // Bidirectional controls, which reorder what follows: the first and
      // last of each range, and their neighbours, which stay.
      {"a\xE2\x80\xAE"
       "yp.b",
       "a\\xe2\\x80\\xaeyp.b"},  // U+202E
      {"\xE2\x80\xAA|\xE2\x81\xA6|\xE2\x81\xA9", "\\xe2\\x80\\xaa|\\xe2\\x81\\xa6|\\xe2\\x81\\xa9"},
      {"\xE2\x80\xA9|\xE2\x80\xAF|\xE2\x81\xA5|\xE2\x81\xAA",
       "\xE2\x80\xA9|\xE2\x80\xAF|\xE2\x81\xA5|\xE2\x81\xAA"},  // U+2029, U+202F, U+2065, U+206A
      {"cut \xE2\x80", "cut \xEF\xBF\xBD"},  // a truncated form is ill-formed, not a control
  };
  for (const auto& c : cases) EXPECT_EQ(message_text(c.bytes), c.shown) << c.bytes;
}

TEST(MessageText, JoinsWithSeparatorOnlyAfterSomeText) {
  const struct {
    std::vector<std::string> texts;
    const char* quote;
    std::string joined;
  } cases[] = {
      {{}, "", ""},
      {{"a"}, "", "a"},
      {{"a", "b\x1b"}, "", "a, b\\x1b"},
      {{"", "a"}, "", "a"},
      {{"", "", "a", "", "b"}, "", "a, , b"},
      {{""}, "\"", "\"\""},
      {{"", "a"}, "\"", "\"\", \"a\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join_message_texts(c.texts, ", ", c.quote), c.joined) << c.joined;
  }
}

}  // namespace
}  // namespace gyx
