#include "util/text_position.h"

#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(TextPosition, LinesAndColumnsInEachUnit) {
  using U = ColumnUnit;
  struct Case {
    std::string text;
    size_t offset;
    U unit;
    size_t line, line_start, column;
  } cases[] = {
      {"", 0, U::Byte, 1, 0, 1},
      {"abc", 2, U::Byte, 1, 0, 3},
      {"ab\ncd", 2, U::Byte, 1, 0, 3},  // on the '\n': still the first line
      {"ab\ncd", 3, U::Byte, 2, 3, 1},
      {"ab\ncd", 99, U::Byte, 2, 3, 3},  // past the end: the end
      {"\n\n\nx", 3, U::Character, 4, 3, 1},
      // "é" is two bytes, one character.
      {"caf\xC3\xA9=1", 5, U::Byte, 1, 0, 6},
      {"caf\xC3\xA9=1", 5, U::Character, 1, 0, 5},
      {"caf\xC3\xA9=1", 4, U::Character, 1, 0, 5},  // inside "é": it counts whole
      // Each maximal ill-formed subsequence is one character.
      {"\xE2\x82x\xFFy", 4, U::Character, 1, 0, 4},
      // CRLF: the '\r' is a column, unless it belongs to the line break.
      {"ab\r\ncd", 3, U::Character, 1, 0, 4},
      {"ab\r\ncd", 3, U::CharacterBeforeCrLf, 1, 0, 3},
      {"ab\r\ncd", 2, U::CharacterBeforeCrLf, 1, 0, 3},
      {"ab\r", 3, U::CharacterBeforeCrLf, 1, 0, 3},
      {"a\rb\n", 2, U::CharacterBeforeCrLf, 1, 0, 3},  // a '\r' inside a line is a column
      {"ab\r\ncd", 5, U::CharacterBeforeCrLf, 2, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.offset);
    TextPosition at = text_position(c.text, c.offset, c.unit);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.line_start, c.line_start);
    EXPECT_EQ(at.column, c.column);
  }
}

TEST(TextPosition, OffsetOfLineAndColumn) {
  struct Case {
    std::string text;
    size_t line, column;
    size_t offset;
  } cases[] = {
      {"", 1, 1, 0},
      {"ab\ncd", 2, 2, 4},
      {"ab\ncd", 1, 9, 2},  // past the line's end: its '\n'
      {"ab\ncd", 2, 9, 5},
      {"ab\ncd", 3, 1, 5},  // past the last line: the end
      {"caf\xC3\xA9=1", 1, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.line << ':' << c.column);
    EXPECT_EQ(text_offset(c.text, c.line, c.column), c.offset);
  }
}

TEST(TextPosition, OffsetUndoesPositionOnCharacterStarts) {
  const std::string text = "k = \"caf\xC3\xA9\"\r\n\n\xF0\x9F\x98\x80\xFF x\n";
  for (size_t offset = 0; offset <= text.size(); ++offset) {
    bool starts_character =
        offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
    if (!starts_character) continue;
    TextPosition at = text_position(text, offset, ColumnUnit::Character);
    EXPECT_EQ(text_offset(text, at.line, at.column), offset) << offset;
  }
}

}  // namespace
}  // namespace gyx
