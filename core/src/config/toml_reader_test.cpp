#include "config/toml_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gyx {
namespace {

// "é" (U+00E9), "Ж" (U+0416) and "、" (U+3001) are code points the library's
// white-space test has no answer for; "中" (U+4E2D) and the no-break space
// (U+00A0) are answered.
TEST(TomlReader, FindsTheCharactersTheLibraryWouldAsk) {
  struct Case {
    std::string text;
    std::vector<size_t> at;
  } cases[] = {
      {"\xC3\xA9 = 1", {0}},
      {"[cycl\xC3\xA9]", {5}},
      {"x = 1 \xD0\x96", {6}},
      {"x = 1 \xE3\x80\x81", {6}},
      {"x = 1 \xE4\xB8\xAD", {}},
      {"a = 1 \xC3\xA9 \xC3\xA9", {6, 9}},
      // Strings and comments are not asked about...
      {"x = \"\xC3\xA9\"", {}},
      {"x = \"\\\xC3\xA9\"", {}},
      {"x = '\xC3\xA9'", {}},
      {"x = '''\\\n \xC3\xA9'''", {}},
      {"# \xC3\xA9\nx = 1", {}},
      {"x = \"\"\"\xC3\xA9\"\"\"", {}},
      {"\"\xC3\xA9\" = 1", {}},
      // ...except in a multi-line basic string: after a backslash,
      {"x = \"\"\"\\\xC3\xA9\"\"\"", {8}},
      // after the blanks that follow a backslash,
      {"x = \"\"\"a\\  \xC3\xA9\n\"\"\"", {11}},
      // and after a line-ending backslash, on the first character that is
      // not white space, over several lines and other white space.
      {"x = \"\"\"a\\\n  \xC3\xA9\"\"\"", {12}},
      {"x = \"\"\"a\\\r\n\n \t\xC2\xA0\xC3\xA9\"\"\"", {16}},
      {"x = \"\"\"a\\\n b \xC3\xA9\"\"\"", {}},
      {"x = \"\"\"a\\\n \"\xC3\xA9\"\"\"", {}},
      {"x = \"\"\"a\\\\\n \xC3\xA9\"\"\"", {}},  // an escaped backslash ends no line
      // A value that is no string, array or table: the library looks ahead to the next value
      // terminator, over quotes too, and past a date and a blank over a time.
      {"x = [1\"\xE3\x80\x81s\"]", {7}},
      {"d = 1979-05-27 0 \xC3\xA9", {17}},
      {"d = [1979-05-27 07:32:00 , \"\xC3\xA9\"]", {}},
      {"2024-01-01 .\"\xC3\xA9\" = 1", {}},  // a key that looks like a date
      // A closing run of five quotes, then outside again.
      {"x = \"\"\"a\"\"\"\"\" \xC3\xA9", {14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(unanswered_white_space_tests(c.text), c.at);
  }
}

// The outcome is the one the library means to give: the error where its
// test answers "not white space", quoting the original character.
TEST(TomlReader, FailsAsTheLibraryMeans) {
  struct Case {
    std::string text;
    std::string description;
    toml::source_index line, column;
  } cases[] = {
      {"\xC3\xA9 = 1",
       "Error while parsing root table: expected keys, tables, whitespace or comments, saw "
       "'\xC3\xA9'",
       1, 1},
      {"[cycl\xC3\xA9]", "Error while parsing table header: expected ']', saw '\xC3\xA9'", 1, 6},
      {"x = 1 \xD0\x96",
       "Error while parsing key-value pair: expected a comment or whitespace, saw '\xD0\x96'", 1,
       7},
      {"x = 1 \xE3\x80\x81",
       "Error while parsing key-value pair: expected a comment or whitespace, saw '\xE3\x80\x81'",
       1, 7},
      {"x = tru\xC3\xA9", "Error while parsing boolean: expected 'true', saw 'tru\xC3\xA9'", 1, 8},
      {"x = \"\"\"\\\xC3\xA9\"\"\"",
       "Error while parsing string: unknown escape sequence '\\\xC3\xA9'", 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<toml::table, TomlSyntaxError> read = read_toml(c.text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().description, c.description);
    EXPECT_EQ(read.error().source.begin.line, c.line);
    EXPECT_EQ(read.error().source.begin.column, c.column);
  }
}

TEST(TomlReader, LineEndingBackslashBeforeSuchACharacterReads) {
  // The stand-in must not leak, even where the text holds the code point
  // that would be the first choice, raw and as an escape.
  std::string text =
      "x = \"\"\"a\\\n  \xC3\xA9t\xC3\xA9 \xF4\x8F\xBF\xBF\"\"\"\n"
      "y = [\"\"\"\\\n\t\xE3\x80\x81\"\"\", \"\\U0010FFFE\"]\n";
  Result<toml::table, TomlSyntaxError> read = read_toml(text);
  ASSERT_TRUE(read.ok()) << read.error().description;
  EXPECT_EQ(read.value()["x"].value<std::string>(), "a\xC3\xA9t\xC3\xA9 \xF4\x8F\xBF\xBF");
  EXPECT_EQ(read.value()["y"][0].value<std::string>(), "\xE3\x80\x81");
  EXPECT_EQ(read.value()["y"][1].value<std::string>(), "\xF4\x8F\xBF\xBE");
  EXPECT_EQ(read.value()["x"].node()->source().end.line, 2u);
}

}  // namespace
}  // namespace gyx
