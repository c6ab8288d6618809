#include "report/html_escape.h"

#include <gtest/gtest.h>

namespace gyx::report {
namespace {

TEST(HtmlEscape, EscapesTheFourCharactersOnly) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"pkg/mod.py", "pkg/mod.py"},
      {"a&b", "a&amp;b"},
      {"&amp;", "&amp;amp;"},  // an existing entity is escaped again
      {"<script>", "&lt;script&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it's"},
      {"ümlaut\\x", "ümlaut\\x"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_escape(c.text), c.escaped) << c.text;
  }
}

TEST(HtmlEscape, ScriptStringForm) {
  const struct {
    std::string text;
    const char* literal;
  } cases[] = {
      {"pkg/a.py", "pkg/a.py"},
      {"a\\b", "a\\\\b"},
      {"a\"b", "a\\\"b"},
      {"</script><b>", "\\u003c/script>\\u003cb>"},
      {"a&b'c", "a&b'c"},  // no HTML escaping inside the script
      {"line\nbreak\r\t", "line\\u000abreak\\u000d\\u0009"},
      {std::string("nul\0x", 5), "nul\\u0000x"},
      {"ü", "ü"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    append_script_string(out, c.text);
    EXPECT_EQ(out, std::string("x") + c.literal) << c.text;
  }
}

}  // namespace
}  // namespace gyx::report
