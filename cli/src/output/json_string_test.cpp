/*
 * Checks the string escaper in two ways: fixed cases with their exact literals, and twenty
 * thousand random texts compared byte for byte with what nlohmann::json writes for the same text.
 */
#include "output/json_string.h"

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace gyx {
namespace {

TEST(JsonString, Escapes) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string text, literal;
  } cases[] = {
      {"", "\"\""},
      {"src/app/a.py", "\"src/app/a.py\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x1b\x1f\x7f", 4), "\"\\u0000\\u001b\\u001f\x7f\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"a\xFF"
       "b",
       "\"a" + r + "b\""},
      {"\xE2\x82x", "\"" + r + "x\""},            // a truncated sequence is one mark
      {"\xED\xA0\x80", "\"" + r + r + r + "\""},  // an encoded surrogate is not text
      {"\xF0\x9F\x98", "\"" + r + "\""},          // cut off at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_string(c.text), c.literal) << c.text;
  }
}

// The JSON library writes strings the same way; the report's text has
// always been the library's.
TEST(JsonString, MatchesTheJsonLibrary) {
  // The fixed seed makes any failing text reproducible.
  std::mt19937 rng(2024);
  // The pieces mix plain ASCII, characters that need escapes, whole multi-byte sequences, and
  // cut-off or ill-formed ones, so escapes and replacement marks meet at every kind of boundary.
  const std::string pieces[] = {"a",
                                "\"",
                                "\\",
                                "\n",
                                "\x01",
                                "\x7f",
                                "\xC3\xA9",
                                "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80",
                                "\xC3",
                                "\xE2\x82",
                                "\xF0\x9F",
                                "\x80",
                                "\xFF",
                                "\xED\xA0\x80",
                                "\xF4\x90\x80\x80",
                                "\xC0\xAF",
                                "\xE0\x80\xAF"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Each text gets zero to eleven picks, so the empty text is tried too; about a quarter of the
    // picks are one raw random byte instead of a piece.
    for (size_t n = rng() % 12; n > 0; --n) {
      if (rng() % 4 == 0) {
        text.push_back(static_cast<char>(rng()));
      } else {
        text += pieces[rng() % std::size(pieces)];
      }
    }
    // Compact output with ensure_ascii off keeps valid non-ASCII as raw bytes, and the replace
    // handler writes U+FFFD for invalid UTF-8, which are the same rules json_string follows.
    std::string library =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // PrintToString shows the failing text with its unprintable bytes escaped.
    ASSERT_EQ(json_string(text), library) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace gyx
