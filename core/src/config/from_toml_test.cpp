/*
 * Tests for `Config::from_toml`, which turns TOML text into a `Config` or a `ConfigError`.
 * Accepted documents are compared with `Config::built_in()` after a per-case edit, so each case
 * states only what its text changes. Rejected documents are checked by error kind, key path, a
 * fragment of the message and the rendered text with its line, column and caret underline. The
 * last tests feed very deep nesting and thousands of randomly damaged documents, and require an
 * error or a value rather than a crash.
 */
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"

namespace gyx {
namespace {

// Returns an empty string on success, after moving the loaded value into `*config`, and otherwise
// the rendered error. Comparing this with "" makes gtest print the error text when a case fails to
// load.
std::string loaded_or_error(std::string_view text, Config* config) {
  Result<Config, ConfigError> loaded = Config::from_toml(text);
  if (!loaded.ok()) return loaded.error().to_string();
  *config = std::move(loaded).value();
  return {};
}

// Each text decodes to the built-in configuration changed by `edit`.
TEST(FromToml, DecodesBySchema) {
  // `edit` applies the expected differences from the built-in configuration. A no-op edit means
  // the text must load exactly as the defaults, as the cases with ignored keys show.
  struct Case {
    std::string_view text;
    std::function<void(Config&)> edit;
  } cases[] = {
      {"source-roots = [\"src\"]", [](Config&) {}},
      {"\xEF\xBB\xBFsource-roots = [\"src\"]", [](Config&) {}},  // byte-order mark
      {"source-roots = []", [](Config& c) { c.source_roots.clear(); }},
      {"source-roots = [\"src\"]\n[resolve]\ninclude-self-ancestor-init = true",
       [](Config& c) { c.resolve.include_self_ancestor_init = true; }},
      {"source-roots = [\"src\"]\n[cycles]\nmax-cycles = 3",
       [](Config& c) { c.cycles.max_cycles = 3; }},
      {"source-roots = [\"src\"]\n[cycles]\nmin_scc_size = 3", [](Config&) {}},  // not the key
      {"source-roots = [\"src\"]\nSource-Roots = 1\nunknown = [1, 2]\n[tool]\nx = 1\n[parse]\nfoo "
       "= 1",
       [](Config&) {}},
      {"source-roots = [\"src\"]\n[[cycles.ignore]]\nfiles = [\"a.py\"]\nnote = 1\n",
       [](Config& c) {
         // The unknown `note` key is dropped, and the absent `reason` becomes nullopt rather than
         // an empty string.
         c.cycles.ignore = {{{"a.py"}, std::nullopt}};
       }},
      {"source-roots = [\"src\"]\n[parse]\nstring-imports-mode = \"all\"",
       [](Config& c) { c.parse.string_imports_mode = StringImportsMode::All; }},
      {"source-roots = [\"src\"]\nparse = { local-imports = true }",
       [](Config& c) { c.parse.local_imports = true; }},
      {"source-roots = [\"src\"]\nparse.local-imports = true\ncycles.max-scc-size = 4",
       [](Config& c) {
         // Dotted keys at the root fill the same fields as a `[parse]` or `[cycles]` section
         // would.
         c.parse.local_imports = true;
         c.cycles.max_scc_size = 4;
       }},
      {"source-roots = [\"src\"]\n[cycles]\nignore = [{ files = [\"a.py\", \"b.py\"], reason = "
       "\"known\" }, "
       "{ files = [\"\"] }]",
       [](Config& c) {
         // An empty file name is accepted; entries are not validated beyond their type.
         c.cycles.ignore = {{{"a.py", "b.py"}, "known"}, {{""}, std::nullopt}};
       }},
      {"source-roots = [\"src\"]\nexclude = [\" src\\\\legacy \", \"a/b:c\"]",
       [](Config& c) {
         // The TOML text holds an escaped backslash, so one backslash is expected. Leading and
         // trailing spaces and the colon are kept, so exclude patterns are not trimmed or
         // normalised.
         c.exclude = {" src\\legacy ", "a/b:c"};
       }},
      {"source-roots = [\"src\"]\n[cycles]\nmin-scc-size = 1\nmax-scc-size = 1\nmax-cycles = 0",
       [](Config& c) {
         // The smallest bounds load as given: the SCC sizes may both be 1 and the cycle count 0.
         c.cycles.min_scc_size = 1;
         c.cycles.max_scc_size = 1;
         c.cycles.max_cycles = 0;
       }},
      {"source-roots = [\"./src\", \"src\", \"/opt/src\"]",
       [](Config& c) {
         // Source roots are neither normalised nor deduplicated, so "./src" and "src" both stay.
         c.source_roots = {"./src", "src", "/opt/src"};
       }},
      {"source-roots = [\".\", \"src\"]",
       [](Config& c) {
         c.source_roots = {".", "src"};
       }},
      {R"(source-roots = ["lib", "src"]
exclude = ["tests"]

[parse]
local-imports = true
string-imports = true
string-imports-min-dots = 0
string-imports-mode = "call-sites"

[resolve]
include-ancestor-init = false
include-self-ancestor-init = true

[cycles]
min-scc-size = 3
max-scc-size = 9223372036854775807
max-cycles = 7
cyclic-files = ["lib/a.py", "lib/b.py"]
ignore-derived-ancestor-init = true
ignore-dirs = ["lib/legacy"]

[[cycles.ignore]]
files = ["lib/c.py", "lib/d.py"]
reason = "tracked, '\u00e9'"

[[cycles.ignore]]
files = ["lib/e.py"]
)",
       [](Config& c) {
         // Every field is set here, so this case checks that each documented key reaches its
         // field.
         c.source_roots = {"lib", "src"};
         c.exclude = {"tests"};
         // The positional values follow the order of the `[parse]` keys in the text: two booleans,
         // the minimum dot count and the mode.
         c.parse = {true, true, 0, StringImportsMode::CallSites};
         c.resolve = {false, true};
         c.cycles.min_scc_size = 3;
         // The largest signed 64-bit integer loads intact. One more is a syntax error, as
         // `ParseFailures` checks.
         c.cycles.max_scc_size = 9223372036854775807u;
         c.cycles.max_cycles = 7;
         c.cycles.cyclic_files = {"lib/a.py", "lib/b.py"};
         c.cycles.ignore_derived_ancestor_init = true;
         c.cycles.ignore_dirs = {"lib/legacy"};
         c.cycles.ignore = {{{"lib/c.py", "lib/d.py"}, "tracked, '\xc3\xa9'"},
                            {{"lib/e.py"}, std::nullopt}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // Built fresh for each case, so one case's edits never leak into the next.
    Config want = Config::built_in();
    c.edit(want);
    Config got;
    EXPECT_EQ(loaded_or_error(c.text, &got), "");
    EXPECT_EQ(got, want);
  }
}

// Syntax and decoding failures: the key path and a part of the message.
TEST(FromToml, ParseFailures) {
  // `keys` is the path to the offending key and stays empty for syntax errors that name none.
  // `message` only has to occur somewhere in the full message.
  struct Case {
    std::string_view text;
    std::vector<std::string> keys;
    std::string_view message;
  } cases[] = {
      {"", {"source-roots"}, "missing key `source-roots`"},
      {"\xEF\xBB\xBF", {"source-roots"}, "missing key `source-roots`"},
      {"exclude = []", {"source-roots"}, "missing key `source-roots`"},
      {"source-roots = \"src\"",
       {"source-roots"},
       "expected an array of strings, found string \"src\""},
      {"source-roots = [\"src\", 1]",
       {"source-roots"},
       "element of `source-roots`: expected a string"},
      {"source-roots = []\n[parse]\nstring-imports-mode = \"All\"",
       {"parse", "string-imports-mode"},
       "found \"All\", expected \"call-sites\" or \"all\""},
      {"source-roots = []\n[parse]\nstring-imports-mode = 1",
       {"parse", "string-imports-mode"},
       "found integer 1"},
      {"source-roots = []\n[cycles]\nmin-scc-size = -1",
       {"cycles", "min-scc-size"},
       "invalid value for `cycles.min-scc-size`: expected an integer of 0 or more, found -1"},
      {"source-roots = []\n[cycles]\nmin-scc-size = 2.0",
       {"cycles", "min-scc-size"},
       "found a floating-point number"},
      {"source-roots = []\n[cycles]\nmax-cycles = -3", {"cycles", "max-cycles"}, "found -3"},
      {"source-roots = []\n[parse]\nlocal-imports = \"true\"",
       {"parse", "local-imports"},
       "invalid type for `parse.local-imports`: expected a boolean, found string \"true\""},
      {"source-roots = []\n[[cycles.ignore]]\nreason = \"x\"",
       {"cycles", "ignore", "files"},
       "missing key `cycles.ignore.files`"},
      {"source-roots = []\n[[cycles.ignore]]\nfiles = [\"a\"]\nreason = 1",
       {"cycles", "ignore", "reason"},
       "expected a string, found integer 1"},
      {"source-roots = []\n[cycles.ignore]\nfiles = []",
       {"cycles", "ignore"},
       "expected an array of tables"},
      {"source-roots = []\ncycles.ignore = [1]",
       {"cycles", "ignore"},
       "element of `cycles.ignore`"},
      {"source-roots = []\nparse = 1", {"parse"}, "expected a table, found integer 1"},
      {"source-roots = []\nexclude = [[\"a\"]]", {"exclude"}, "found an array"},
      {"source-roots = []\ncycles = { ignore-dirs = 1979-05-27 }",
       {"cycles", "ignore-dirs"},
       "found a date"},
      // Syntax errors: no key path.
      {"source-roots = [\"src\"]\nsource-roots = []", {}, "redefine"},
      {"source-roots = [\"src\"]\n[parse]\n[parse]", {}, "redefine"},
      {"source-roots = [\"src\"", {}, ""},
      // Integers beyond 64 bits are syntax errors that still name the key.
      {"source-roots = []\n[cycles]\nmin-scc-size = 99999999999999999999",
       {"cycles", "min-scc-size"},
       "invalid value for `cycles.min-scc-size`: integer 99999999999999999999 does not fit in 64 "
       "bits"},
      {"source-roots = []\n[cycles]\nmin-scc-size = 9223372036854775808",
       {"cycles", "min-scc-size"},
       "64 bits"},
      {"source-roots = []\ncycles = { max-cycles = -9_223_372_036_854_775_809 }",
       {"cycles", "max-cycles"},
       "integer -9_223_372_036_854_775_809 does"},
      {"source-roots = []\ncycles.max-cycles = 0xFFFFFFFFFFFFFFFFF",
       {"cycles", "max-cycles"},
       "64 bits"},
      {"source-roots = []\nexclude = [\"a\", 99999999999999999999]", {"exclude"}, "64 bits"},
      {"source-roots = []\n[tool]\n\"x.y\" = 99999999999999999999", {"tool", "x.y"}, "64 bits"},
      {"source-roots = []\nx = 99999999999999999999\ny = [",
       {},
       "64 bits"},  // later error: key not named
      {"source-roots = [\"\xff\"]", {}, ""},
      {std::string_view("source-roots = [\"a\0\"]", 21), {}, ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBFsource-roots = []",
       {},
       "byte-order mark"},  // only one mark is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Result<Config, ConfigError> loaded = Config::from_toml(c.text);
    ASSERT_FALSE(loaded.ok());
    const ConfigError& error = loaded.error();
    EXPECT_EQ(error.kind, ConfigError::Kind::Parse);
    EXPECT_EQ(error.parse.keys, c.keys);
    // With an empty `message`, `find` returns 0, so those cases are checked only by the non-empty
    // test below.
    EXPECT_NE(error.parse.message.find(c.message), std::string::npos) << error.parse.message;
    EXPECT_FALSE(error.parse.message.empty());
  }
}

// Columns count characters, not bytes, and start at 1. For example, "min-scc-size = " is 15
// characters, so the value `-1` sits at column 16 and gets two carets.
TEST(FromToml, ParseErrorTextShowsLineColumnAndQuotedLine) {
  struct Case {
    // `want` is the whole rendered text; a missing root key has no position, so it renders as the
    // bare message.
    std::string_view text, want;
  } cases[] = {
      {"source-roots = []\n[cycles]\nmin-scc-size = -1\n",
       "line 3, column 16: invalid value for `cycles.min-scc-size`: expected an integer of 0 or "
       "more, "
       "found -1\n"
       "    min-scc-size = -1\n"
       "                   ^^"},
      {"source-roots = []\n[cycles]\n\tmax-cycles = \"\xc3\xa9t\xc3\xa9\"\r\n",  // tab and two-byte
                                                                                 // characters
       "line 3, column 15: invalid type for `cycles.max-cycles`: expected an integer of 0 or more, "
       "found string \"\xc3\xa9t\xc3\xa9\"\n"
       "    \tmax-cycles = \"\xc3\xa9t\xc3\xa9\"\n"
       "    \t             ^^^^^"},
      {"\xEF\xBB\xBFsource-roots = []\n[[cycles.ignore]]\nreason = \"x\"",
       "line 2, column 1: missing key `cycles.ignore.files`\n"
       "    [[cycles.ignore]]\n"
       "    ^^^^^^^^^^^^^^^^^"},
      {"exclude = []", "missing key `source-roots`"},
      // Control characters of the quoted line are escaped; the mark under one is as wide as its
      // escape.
      {"source-roots = []\n[cycles]\nmax-cycles = \"\x1b[31m\"\n",
       "line 3, column 15: Error while parsing string: unescaped control characters other than TAB "
       "(U+0009) "
       "are explicitly prohibited\n"
       "    max-cycles = \"\\x1b[31m\"\n"
       "                  ^^^^"},
      // Characters that the reader's white-space test has no answer for (toml_reader.h), where
      // a key or white space is expected.
      {"\xC3\xA9 = 1\n",
       "line 1, column 1: Error while parsing root table: expected keys, tables, whitespace or "
       "comments, saw '\xC3\xA9'\n"
       "    \xC3\xA9 = 1\n"
       "    ^"},
      {"source-roots = []\n[cycl\xC3\xA9]\n",
       "line 2, column 6: Error while parsing table header: expected ']', saw '\xC3\xA9'\n"
       "    [cycl\xC3\xA9]\n"
       "         ^"},
      // A table header whose key starts with neither a bare-key character nor a quote, which
      // the library's key reader assumes it does (toml_library.h).
      {"source-roots = []\n[=cycles]\n",
       "line 2, column 2: Error while parsing key: expected bare key starting character or string "
       "delimiter, saw '='\n"
       "    [=cycles]\n"
       "     ^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Result<Config, ConfigError> loaded = Config::from_toml(c.text);
    ASSERT_FALSE(loaded.ok());
    const ConfigError& error = loaded.error();
    EXPECT_EQ(error.to_string(), c.want);
  }
}

// An integer beyond 64 bits is a syntax error, yet it still renders with a position and the quoted
// line.
TEST(FromToml, SyntaxErrorTextNamesThePlace) {
  Result<Config, ConfigError> loaded =
      Config::from_toml("source-roots = []\n[cycles]\nmin-scc-size = 99999999999999999999\n");
  ASSERT_FALSE(loaded.ok());
  const ConfigError& error = loaded.error();
  std::string text = error.to_string();
  // `rfind` from offset 0 returning 0 is a prefix test.
  EXPECT_EQ(text.rfind("line 3, column ", 0), 0u) << text;
  EXPECT_NE(text.find("\n    min-scc-size = 99999999999999999999\n"), std::string::npos) << text;
  // The error keeps the whole input text it was read from, not just the failing line.
  EXPECT_EQ(error.parse.input,
            "source-roots = []\n[cycles]\nmin-scc-size = 99999999999999999999\n");
}

// Shapes that make a recursive reader run out of stack must come back as
// errors.
TEST(FromToml, DeepNestingIsAnError) {
  // Builds the 100000-fold pieces without nested calls.
  auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  // Each shape is nested 100000 deep: dotted keys, single and array table headers, inline tables,
  // arrays, a mix, and an unclosed run of braces.
  std::string cases[] = {
      "source-roots = []\n" + repeat("a.", 100000) + "a = 1",
      "source-roots = []\n[" + repeat("a.", 100000) + "a]",
      "source-roots = []\n[[" + repeat("a.", 100000) + "a]]",
      "source-roots = []\nx = " + repeat("{a=", 100000) + "1" + repeat("}", 100000),
      "source-roots = []\nx = " + repeat("[", 100000) + repeat("]", 100000),
      "source-roots = []\nx = " + repeat("[{a=", 50000) + repeat("}]", 50000),
      "source-roots = []\nx = " + repeat("{", 100000),
  };
  for (const std::string& text : cases) {
    Result<Config, ConfigError> loaded = Config::from_toml(text);
    ASSERT_FALSE(loaded.ok());
    const ConfigError& error = loaded.error();
    EXPECT_EQ(error.kind, ConfigError::Kind::Parse);
    EXPECT_EQ(error.to_string().rfind("line 2, column ", 0), 0u);
  }
}

// Arbitrary damage to a valid document yields a value, never a crash.
TEST(FromToml, MutatedDocumentsNeverCrash) {
  // Valid on its own, including the unknown `[[cycles.x]]` array of tables, so any failure comes
  // from the edits.
  const std::string base = R"(source-roots = ["src", "lib"]
exclude = ["x"]
[parse]
string-imports-mode = "all"
[cycles]
min-scc-size = 2
ignore = [{ files = ["a.py"], reason = "r" }]
[[cycles.x]]
)";
  // TOML delimiters, a NUL, bytes that are not valid UTF-8 on their own, a sign and a digit, which
  // are the characters most likely to reach unusual reader paths.
  const char bytes[] = {'"',  '\'', '[', ']',  '{',    '}',    '.', '=', ',',
                        '\n', '\\', '#', '\0', '\xff', '\xc3', '-', '9'};
  // A fixed seed makes all 3000 rounds the same on every run, so a crash reproduces.
  uint32_t state = 12345;
  // The comma operator advances the generator and then yields its upper bits, dropping the low
  // bits of the new state.
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    // One to four edits per round, each applied to the already edited text.
    for (int edits = 1 + next() % 4; edits > 0; --edits) {
      // `at` may equal the size so that an insertion can append; the erase and replace branches
      // skip that position.
      size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0:
          text.insert(at, 1, bytes[next() % sizeof bytes]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = bytes[next() % sizeof bytes];
          break;
      }
    }
    // Only crashes and empty error text count as failures; documents that still load are not
    // compared with anything.
    Result<Config, ConfigError> loaded = Config::from_toml(text);
    if (!loaded.ok()) {
      EXPECT_FALSE(loaded.error().to_string().empty());
    }
  }
}

}  // namespace
}  // namespace gyx
