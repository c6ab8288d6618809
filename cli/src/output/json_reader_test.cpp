#include "output/json_reader.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "output/json_fixture_test.h"
#include "output/json_writer.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// Reads `text` and returns the error message, or "ok".
std::string read_error(std::string_view text) {
  Result<JsonReport, std::string> report = read_json_report(text);
  if (report.ok()) return "ok";
  EXPECT_FALSE(report.error().empty());
  return report.error();
}

// A report that fills every list and puts the widest values in every field.
JsonReport full_report() {
  JsonReport r = testing::example_report();
  r.summary = {UINT64_MAX, 3};
  r.cycles.push_back(
      {2,
       {"x", "y"},
       2,
       {{"src/x/\"q\".py", {}, {}},
        {"src/y/caf\xC3\xA9.py", {UINT32_MAX}, {{"src/x/\"q\".py", {1, UINT32_MAX}}}}}});
  r.traced.push_back(
      {"src/d/",
       "directory",
       {{"src/d/a.py", {}},
        {"src/d/b.py",
         {{2, "member", "src/d/b.py", {}, {}},
          {1, "reachable", "src/app/b.py", {}, {{"src/d/b.py", "src/app/b.py", {}}}}}}}});
  r.unknown_paths = {"./nope\\x.py", "tab\there"};
  r.excluded = {"tests/", "a.py"};
  r.cyclic_files = {"src/app/a.py"};
  return r;
}

TEST(JsonReader, ReadsTheExample) {
  Result<JsonReport, std::string> report = read_json_report(testing::example_text());
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(*report, testing::example_report());
}

TEST(JsonReader, RoundTrip) {
  JsonReport minimal;
  const JsonReport reports[] = {minimal, testing::example_report(), full_report()};
  for (const JsonReport& written : reports) {
    std::string text = write_json_report(written);
    Result<JsonReport, std::string> read = read_json_report(text + "\n");
    ASSERT_TRUE(read.ok()) << read.error() << "\n" << text;
    EXPECT_EQ(*read, written) << text;
  }
}

TEST(JsonReader, KeyOrderUnknownKeysAndAbsentOptionalLists) {
  // Keys shuffled, unknown keys at every level holding every kind of value
  // (a known key's name inside an unknown value is not a duplicate; numbers
  // too large for a double are skipped like any other), escapes in keys, and
  // the optional lists missing.
  const std::string text = R"( {
    "cycles": [{"files": [{"edges": [{"lines": [1], "to": "src/app/b.py", "extra": {"to": 1}}],
                           "path": "src/app/a.py", "import_lines": [1]},
                          {"import_lines": [3], "path": "src/app/b.py", "?": null,
                           "edges": [{"to": "src/app/a.py", "lines": [3]}]}],
                "size": 2, "packages": ["app"], "index": 1, "note": [[[{}]], -1.5e3, true]}],
    "future": {"version": "x", "summary": [null], "big": [1e400, -1E+999, 2e-999]},
    "summary": {"cycles_suppressed": 0, "cycles_reported": 1, "future": false},
    "\u0076ersion": 2,
    "traced": [{"files": [{"impacts": [{"path": [{"lines": [2], "to": "src/app/a.py",
                                                  "from": "src/app/c.py"}],
                                        "from_lines": [2], "entry": "src/app/a.py",
                                        "relationship": "reachable", "cycle_index": 1}],
                           "path": "src/app/c.py"}],
                "kind": "file", "path": "src/app/c.py"}],
    "later": 1e400, "last": 2
  } )";
  Result<JsonReport, std::string> report = read_json_report(text);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(*report, testing::example_report());
}

TEST(JsonReader, AcceptsWhatOnlyTheHtmlPagesCheck) {
  // Unknown relationship and kind texts, a cycle index naming no cycle,
  // counts that disagree and another version are read without complaint.
  const std::string text =
      R"({"version": 7, "summary": {"cycles_reported": 5, "cycles_suppressed": 0},
    "cycles": [{"index": 9, "packages": [], "size": 4, "files": []}],
    "traced": [{"path": "a.py", "kind": "blob",
                "files": [{"path": "a.py", "impacts": [{"cycle_index": 42, "relationship": "near", "entry": "a.py"}]}]}]})";
  Result<JsonReport, std::string> report = read_json_report(text);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report->version, 7u);
  EXPECT_EQ(report->traced[0].kind, "blob");
  EXPECT_EQ(report->traced[0].files[0].impacts[0].cycle_index, 42u);
  EXPECT_EQ(report->traced[0].files[0].impacts[0].relationship, "near");
}

TEST(JsonReader, Errors) {
  // H is a valid report head; the cases append to it or replace parts.
  const std::string H =
      R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":[])";
  // Columns: H is 78 bytes long, so the byte after it is column 79.
  ASSERT_EQ(H.size(), 78u);
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      // null is not an absent key.
      {H + R"(,"traced":null})", "invalid type: null, expected a sequence at line 1 column 92"},
      {H + R"(,"excluded":[null]})", "invalid type: null, expected a string at line 1 column 95"},
      // Missing keys: the first required one in declaration order.
      {"{}", "missing field `version` at line 1 column 2"},
      {R"({"cycles":[],"summary":{"cycles_reported":0,"cycles_suppressed":0}})",
       "missing field `version` at line 1 column 67"},
      {R"({"version":2,"summary":{"cycles_suppressed":0}})",
       "missing field `cycles_reported` at line 1 column 46"},
      {R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":[{"index":1,"files":[]}]})",
       "missing field `packages` at line 1 column 99"},
      {R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":[],"traced":[{"path":"a","kind":"file","files":[{"path":"a","impacts":[{"cycle_index":1,"entry":"a"}]}]}]})",
       "missing field `relationship` at line 1 column 176"},
      // A nested record's problem is met before the enclosing record ends.
      {R"({"cycles":[{"index":1}]})", "missing field `packages` at line 1 column 22"},
      // Keys match exactly.
      {R"({"Version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":[]})",
       "missing field `version` at line 1 column 79"},
      // Duplicates fail at their second occurrence.
      {R"({"version":2,"version":2})", "duplicate field `version` at line 1 column 22"},
      {H + R"(,"cycles":[]})", "duplicate field `cycles` at line 1 column 87"},
      // Unknown keys too, shown escaped.
      {H + R"(,"x":1,"x":2})", "duplicate field `x` at line 1 column 88"},
      {R"({"summary":{"x\u001b":1,"x\u001b":[]}})",
       "duplicate field `x\\u001b` at line 1 column 33"},
      // Integers: whole, non-negative, within their width.
      {R"({"version":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
      {R"({"version":4294967295,"summary":{"cycles_reported":18446744073709551616}})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 71"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {R"({"version":2.0})",
       "invalid type: floating point `2.0`, expected u32 at line 1 column 14"},
      {R"({"version":2e0})",
       "invalid type: floating point `2e0`, expected u32 at line 1 column 14"},
      {R"({"version":"2"})", "invalid type: string \"2\", expected u32 at line 1 column 14"},
      // A number too large for a double where a value is read: the reader's
      // own words, with the number as written.
      {R"({"version":1e400})",
       "invalid type: floating point `1e400`, expected u32 at line 1 column 16"},
      {R"({"version":true,"x":1e400})",
       "invalid type: boolean `true`, expected u32 at line 1 column 15"},
      {R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":[-1e400]})",
       "invalid type: floating point `-1e400`, expected struct JsonCycle at line 1 column 83"},
      {"{\"version\":" + std::string(400, '9') + "}",
       "invalid value: integer `" + std::string(400, '9') + "`, expected u32 at line 1 column 411"},
      {R"({"version":true})", "invalid type: boolean `true`, expected u32 at line 1 column 15"},
      {R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":[{"index":1,"packages":[],"size":1,"files":[{"path":"a","import_lines":[1,4294967296],"edges":[]}]}]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 160"},
      // Records named by their record text.
      {"[]", "invalid type: sequence, expected struct JsonReport at line 1 column 1"},
      {"7", "invalid type: integer `7`, expected struct JsonReport at line 1 column 1"},
      {R"({"version":2,"summary":5})",
       "invalid type: integer `5`, expected struct JsonSummary at line 1 column 24"},
      {R"({"version":2,"summary":[0,0]})",
       "invalid type: sequence, expected struct JsonSummary at line 1 column 24"},
      {R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":["x"]})",
       "invalid type: string \"x\", expected struct JsonCycle at line 1 column 80"},
      {H + R"(,"traced":[{"path":"a","kind":"file","files":[{"path":"a","impacts":[{"cycle_index":1,"relationship":"member","entry":"a","path":[null]}]}]}]})",
       "invalid type: null, expected struct JsonBranchHop at line 1 column 212"},
      {R"({"version":2,"summary":{"cycles_reported":0,"cycles_suppressed":0},"cycles":{}})",
       "invalid type: map, expected a sequence at line 1 column 77"},
      // Syntax, in the parser's own words, with the place it stopped.
      {"",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal at line 1 column 0"},
      // Nothing may follow the value, a NUL byte included.
      {H + "}" + std::string(1, '\0') + "not json",
       "expected end of input, found a NUL byte at line 1 column 80"},
      {H + "}\n " + std::string(1, '\0'),
       "expected end of input, found a NUL byte at line 2 column 2"},
      {H + "} x",
       "syntax error while parsing value - invalid literal; last read: '\"cycles\":[]} x'; "
       "expected end of input at line 1 column 81"},
      {"{\n  \"version\": 2,\n  \"summary\": {,\n}",
       "syntax error while parsing object key - unexpected ','; expected string literal at line 3 "
       "column 15"},
      {"\xEF\xBB\xBF{}", "expected value, found a byte-order mark at line 1 column 1"},
      {"\xEF\xBB{}",
       "syntax error while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; last "
       "read: '\xEF\xBF\xBD{' at line 1 column 3"},
      {R"({"version" 2})",
       "syntax error while parsing object separator - unexpected number literal; expected ':' at "
       "line 1 column 13"},
      {R"({"version":2])",
       "syntax error while parsing object - unexpected ']'; expected '}' at line 1 column 13"},
      // Bad tokens: what was read since the string or number began is quoted, control bytes
      // shown as <U+00XX>.
      {"{\"version\":\"a\nb\"}",
       "syntax error while parsing value - invalid string: control character U+000A (LF) must be "
       "escaped to \\u000A or \\n; last read: '\"a<U+000A>' at line 1 column 14"},
      {R"({"version":"\uD800x"})",
       "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be "
       "followed by U+DC00..U+DFFF; last read: '\"\\uD800x' at line 1 column 19"},
      {R"({"version":1e+})",
       "syntax error while parsing value - invalid number; expected digit after exponent sign; "
       "last read: '1e+}' at line 1 column 15"},
      {R"({"version":nul})",
       "syntax error while parsing value - invalid literal; last read: '\"version\":nul}' at line "
       "1 column 15"},
      // A number too large for a double is quoted as written.
      {R"({"x":1e400 x})",
       "syntax error while parsing object - invalid literal; last read: '1e400 x'; expected '}' "
       "at line 1 column 12"},
      // Position on a later line.
      {"{\n  \"version\": 2,\n  \"version\": 2\n}",
       "duplicate field `version` at line 3 column 11"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error(c.text), c.error) << c.text;
  }
}

TEST(JsonReader, MessagesAreValidUtf8) {
  // The parser quotes what it read; a bad byte must not reach the terminal.
  std::string error = read_error("{\"version\":\"\xFF\"}");
  EXPECT_EQ(display_text(error), error);
  EXPECT_TRUE(error.ends_with(" at line 1 column 13")) << error;
}

TEST(JsonReader, NestingLimit) {
  // Deep values are refused with a clear message, inside skipped keys too;
  // values up to the limit are skipped.
  std::string deep = R"({"x":)" + std::string(1'000'000, '[');
  EXPECT_EQ(read_error(deep), "nesting deeper than 128 levels at line 1 column 133");

  std::string within = std::string(127, '[') + std::string(127, ']');
  std::string text = write_json_report(JsonReport{});
  text.insert(1, "\"x\":" + within + ",");
  EXPECT_EQ(read_error(text), "ok");
}

TEST(JsonReader, TruncatedAndGarbledInputsFailCleanly) {
  const std::string text = write_json_report(full_report());
  // Every proper prefix is incomplete.
  for (size_t n = 0; n < text.size(); ++n) {
    std::string error = read_error(text.substr(0, n));
    EXPECT_NE(error.find(" at line "), std::string::npos) << n << ": " << error;
  }
  // Every byte replaced by characters that break structure, types or UTF-8:
  // the reader either accepts the text or gives a message, never crashes.
  const char replacements[] = {'\0', '"', '{', '}', '[',  ']',    ',',
                               ':',  '-', '9', 'n', '\\', '\xFF', '\xC3'};
  for (size_t i = 0; i < text.size(); ++i) {
    for (char r : replacements) {
      std::string garbled = text;
      garbled[i] = r;
      std::string error = read_error(garbled);
      if (error != "ok") {
        EXPECT_NE(error.find(" at line "), std::string::npos) << error;
      }
    }
  }
  // Random bytes and random JSON punctuation, from a fixed seed.
  std::mt19937 rng(12345);
  const std::string punctuation = "{}[]\":,0123456789-.eEtrufalsn \n\\";
  for (int round = 0; round < 2000; ++round) {
    std::string noise(rng() % 64, ' ');
    for (char& c : noise) {
      c = round % 2 ? static_cast<char>(rng()) : punctuation[rng() % punctuation.size()];
    }
    std::string error = read_error(noise);
    if (error != "ok") {
      EXPECT_NE(error.find(" at line "), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace gyx
