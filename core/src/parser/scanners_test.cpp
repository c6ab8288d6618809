#include "parser/scanners.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gyx::py {
namespace {

// Texts of bytes that the scanners stop at or run over (quotes, line ends,
// backslashes, blanks, identifier characters, non-ASCII bytes, and the null
// byte that the padding brings), each followed by the padding they read
// ahead into.
std::vector<std::string> sample_texts() {
  const std::string alphabet = std::string("'\"\\\r\n \t\f_aZz09#{}.\x80\xC3\xA9\xFF") + '\0';
  std::mt19937 random(17);
  std::vector<std::string> texts;
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    const size_t length = random() % 80;
    while (text.size() < length) {
      // Runs of one byte now and then, so that scans cross blocks.
      const size_t run = random() % 4 == 0 ? 1 + random() % 20 : 1;
      text.append(run, alphabet[random() % alphabet.size()]);
    }
    text.append(16, '\0');
    texts.push_back(std::move(text));
  }
  // Every byte value in every place of a block.
  for (int b = 0; b < 256; ++b) {
    for (size_t at = 0; at < 16; ++at) {
      std::string text(16, 'a');
      text[at] = static_cast<char>(b);
      texts.push_back(text + std::string(16, '\0'));
    }
  }
  return texts;
}

// The scalar scanners, used where SSE2 is missing, give the SSE2 ones'
// result on every input (both are built here whatever the tokenizer uses).
TEST(Scanners, ScalarTwinsGiveTheSse2Results) {
#ifndef __SSE2__
  GTEST_SKIP() << "no SSE2 scanners on this processor";
#else
  for (const std::string& text : sample_texts()) {
    // Every start from which a block stays readable.
    for (size_t at = 0; at + 16 <= text.size(); ++at) {
      const char* p = text.data() + at;
      // Made only for a failure's message.
      auto where = [&] {
        return "text " + ::testing::PrintToString(text) + " at " + std::to_string(at);
      };
      ASSERT_EQ(scalar::ascii_ident_mask(p), sse2::ascii_ident_mask(p)) << where();
      ASSERT_EQ(scalar::digit_mask(p), sse2::digit_mask(p)) << where();
      ASSERT_EQ(scalar::space_mask(p), sse2::space_mask(p)) << where();
      // The scans stop at a null byte, the padding's first at the latest.
      ASSERT_EQ(scalar::skip_line_content(p), sse2::skip_line_content(p)) << where();
      for (char quote : {'\'', '"'}) {
        for (bool triple : {false, true}) {
          ASSERT_EQ(scalar::skip_string_content(p, quote, triple),
                    sse2::skip_string_content(p, quote, triple))
              << where() << " quote " << quote << " triple " << triple;
        }
      }
    }
  }
#endif
}

}  // namespace
}  // namespace gyx::py
