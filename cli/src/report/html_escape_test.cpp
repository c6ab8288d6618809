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

// Bytes that would turn a file name into another link are encoded; the
// rest, HTML-significant characters included, are left to html_escape.
TEST(HtmlEscape, LinkToFile) {
  const struct {
    std::string name;
    const char* link;
  } cases[] = {
      {"report.html", "report.html"},       {"c#1.html", "c%231.html"},  // else a fragment of "c"
      {"a?b.html", "a%3Fb.html"},                                        // else a query
      {"100%41.html", "100%2541.html"},                                  // else read as "100A.html"
      {"a:b.html", "a%3Ab.html"},                                        // else a scheme
      {"a\\b.html", "a%5Cb.html"},                                       // else a separator
      {" a\tb\n.html", "%20a%09b%0A.html"}, {"ü&\"<>.html", "ü&\"<>.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(link_to_file(c.name), c.link) << c.name;
  }
}

}  // namespace
}  // namespace gyx::report
