#include "util/unicode.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace gyx::unicode {
namespace {

TEST(Unicode, Properties) {
  struct Case {
    char32_t c;
    bool alphabetic, numeric, white_space, grapheme_extend, printable;
  } cases[] = {
      {U'a', true, false, false, false, true},
      {U'\u00e9', true, false, false, false, true},  // é
      {U'\u4e2d', true, false, false, false, true},  // CJK ideograph
      {U'\u2160', true, true, false, false, true},   // Roman numeral one: Nl and Alphabetic
      {U'7', false, true, false, false, true},
      {U'\u0663', false, true, false, false, true},  // Arabic-Indic three: Nd
      {U'\u00b2', false, true, false, false, true},  // superscript two: No
      {U'_', false, false, false, false, true},
      {U' ', false, false, true, false, true},  // the only printable space
      {U'\t', false, false, true, false, false},
      {U'\u00a0', false, false, true, false, false},   // no-break space
      {U'\u3000', false, false, true, false, false},   // ideographic space
      {U'\u2028', false, false, true, false, false},   // line separator
      {U'\u200b', false, false, false, false, false},  // zero-width space: Cf, not White_Space
      {U'\u0000', false, false, false, false, false},
      {U'\u0085', false, false, true, false, false},  // next line: Cc and White_Space
      {U'\u0301', false, false, false, true, true},   // combining acute accent
      {U'\u200c', false, false, false, true,
       false},  // zero-width non-joiner: Cf and Grapheme_Extend
      {U'\ue000', false, false, false, false, false},  // private use
      {0x0378, false, false, false, false, false},     // unassigned
      {0xD800, false, false, false, false, false},     // surrogate
      {U'\U0001F600', false, false, false, false, true},
      {kInvalidCodePoint, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    EXPECT_EQ(is_alphabetic(c.c), c.alphabetic);
    EXPECT_EQ(is_numeric(c.c), c.numeric);
    EXPECT_EQ(is_white_space(c.c), c.white_space);
    EXPECT_EQ(is_grapheme_extend(c.c), c.grapheme_extend);
    EXPECT_EQ(is_printable(c.c), c.printable);
  }
}

TEST(Unicode, TrimWhiteSpace) {
  struct Case {
    std::string_view text, want;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {" src ", "src"},
      {"\t\r\n src/app \n", "src/app"},
      {"\xc2\xa0src\xe3\x80\x80", "src"},      // no-break and ideographic spaces
      {"a b", "a b"},                          // inner blanks stay
      {"\xe2\x80\x8bsrc", "\xe2\x80\x8bsrc"},  // zero-width space is not White_Space
      {" \xff ", "\xff"},                      // ill-formed bytes stop the trim
      {"x\xc2", "x\xc2"},                      // truncated sequence at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(trim_white_space(c.text), c.want);
  }
}

}  // namespace
}  // namespace gyx::unicode
