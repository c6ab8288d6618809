/*
 * Tests the verbose dump and the text quoting. The built-in dump is compared whole against the
 * shared fixture, so any change to field order, indentation or punctuation in Dumper shows up
 * there. The second test moves optional, enumerated and list fields away from their defaults. It
 * checks that their fragments appear, leaving the surrounding layout to the first test. The
 * quoting cases cover each named escape, other controls, format and separator characters, private
 * use, combining marks, printable non-ASCII left as raw bytes, and an ill-formed byte.
 */
#include "config/dump.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "config/config_fixture_test.h"

namespace gyx {
namespace {

TEST(DumpConfig, BuiltInConfiguration) {
  EXPECT_EQ(dump_config(Config::built_in()), testing::built_in_config_dump());
}

// The records around these fields are laid out as in the built-in dump.
TEST(DumpConfig, PresentOptionalsNestedRecordsAndLists) {
  // A default Config, not built_in, so source_roots is empty and dumps as "[]".
  Config config;
  config.parse.string_imports_mode = StringImportsMode::All;
  config.cycles.max_scc_size = 10;
  // Zero must still show as Some(0), distinct from None.
  config.cycles.max_cycles = 0;
  // The first reason contains a comma that must stay inside its quotes; the second entry has no
  // reason and must dump as None.
  config.cycles.ignore = {{{"src/app/a.py", "src/app/b.py"}, "known, tracked"},
                          {{"x.py"}, std::nullopt}};
  // Kept as written: the blanks stay and the backslash is doubled by quote_text.
  config.exclude = {" src\\legacy "};
  std::string dump = dump_config(config);
  const char* parts[] = {
      "Config {\n"
      "    source_roots: [],\n",
      "        string_imports_mode: All,\n",
      "    cycles: CyclesConfig {\n"
      "        min_scc_size: 2,\n"
      "        max_scc_size: Some(\n"
      "            10,\n"
      "        ),\n"
      "        max_cycles: Some(\n"
      "            0,\n"
      "        ),\n"
      "        ignore: [\n"
      "            IgnoredCycle {\n"
      "                files: [\n"
      "                    \"src/app/a.py\",\n"
      "                    \"src/app/b.py\",\n"
      "                ],\n"
      "                reason: Some(\n"
      "                    \"known, tracked\",\n"
      "                ),\n"
      "            },\n"
      "            IgnoredCycle {\n"
      "                files: [\n"
      "                    \"x.py\",\n"
      "                ],\n"
      "                reason: None,\n"
      "            },\n"
      "        ],\n"
      "        cyclic_files: [],\n",
      "    },\n"
      "    exclude: [\n"
      "        \" src\\\\legacy \",\n"
      "    ],\n"
      "}",
  };
  // Each fragment is searched for separately, so the check does not prove the fragments' order.
  for (const char* part : parts)
    EXPECT_NE(dump.find(part), std::string::npos) << part << "\nin\n" << dump;
  // The dump ends with "}" and no final line feed.
  EXPECT_EQ(dump.substr(dump.size() - 1), "}");
}

TEST(QuoteText, Escapes) {
  struct Case {
    std::string_view text, want;
  } cases[] = {
      {"", R"("")"},
      {"plain/path.py", R"("plain/path.py")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"it's", R"("it's")"},  // single quote unchanged
      {"a\\b", R"("a\\b")"},
      {std::string_view("\t\r\n\0", 4), R"("\t\r\n\0")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},  // other controls
      {"\xc2\x85", R"("\u{85}")"},                 // C1 control
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},          // precomposed é is printable
      {"cafe\xcc\x81", R"("cafe\u{301}")"},        // combining acute accent
      {"\xe2\x80\x8b", R"("\u{200b}")"},           // zero-width space (format)
      {"\xc2\xa0", R"("\u{a0}")"},                 // no-break space
      {"a b", R"("a b")"},
      {"\xe2\x80\xa8", R"("\u{2028}")"},             // line separator
      {"\xee\x80\x80", R"("\u{e000}")"},             // private use
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji is printable
      {"\xf3\xa0\x80\x81", R"("\u{e0001}")"},        // language tag (format)
      {"x\xffy", R"("x\u{fffd}y")"},                 // ill-formed byte
  };
  for (const Case& c : cases) {
    // Names the failing input when a case does not match.
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(quote_text(c.text), c.want);
  }
}

}  // namespace
}  // namespace gyx
