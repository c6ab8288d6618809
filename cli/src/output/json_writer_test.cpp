/*
 * Checks the writer's text against expected text: the example report byte for byte, small reports
 * that each show one layout rule, string escaping including bytes that are not UTF-8, the text's
 * first and last characters, and equal text when lists are streamed or the output is large. The
 * expected texts build on the fixture's `kNoCyclesHead`, which is the text of an empty report up
 * to its closing "\n}".
 */
#include "output/json_writer.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "output/json_fixture_test.h"

namespace gyx {
namespace {

TEST(JsonWriter, WritesTheExampleByteForByte) {
  EXPECT_EQ(write_json_report(testing::example_report()), testing::example_text());
}

TEST(JsonWriter, LayoutCases) {
  struct Case {
    const char* name;
    JsonReport report;
    std::string text;
  };
  JsonReport empty;
  JsonReport root_level;
  // A cycle whose packages, import lines and edges are empty shows that these required lists are
  // written as "[]".
  root_level.summary = {1, 2};
  root_level.cycles = {{1, {}, 1, {{"a.py", {}, {}}}}};
  JsonReport quiet_trace;
  // A traced file with no impacts writes only its path, so impacts is an optional list that is
  // left out when empty.
  quiet_trace.traced = {{"src/d/", "directory", {{"src/d/x.py", {}}}}};
  JsonReport member;
  // The member impact's last two fields are empty and left out, which leaves three keys.
  member.traced = {{"a.py", "file", {{"a.py", {{3, "member", "a.py", {}, {}}}}}}};
  JsonReport lists;
  lists.unknown_paths = {"nope.py"};
  lists.excluded = {"tests/"};
  // Each of the three optional string lists is written element per line, in layout order after the
  // head.
  lists.cyclic_files = {"a.py", "b.py"};

  const Case cases[] = {
      {"no cycles: only the required keys", empty, testing::kNoCyclesHead + "\n}"},
      {"root-level cycle: empty packages, empty lines and edges", root_level,
       "{\n  \"version\": 2,\n  \"summary\": {\n    \"cycles_reported\": 1,\n"
       "    \"cycles_suppressed\": 2\n  },\n  \"cycles\": [\n    {\n      \"index\": 1,\n"
       "      \"packages\": [],\n      \"size\": 1,\n      \"files\": [\n        {\n"
       "          \"path\": \"a.py\",\n          \"import_lines\": [],\n          \"edges\": []\n"
       "        }\n      ]\n    }\n  ]\n}"},
      {"traced file without impacts has only its path", quiet_trace,
       testing::kNoCyclesHead +
           ",\n  \"traced\": [\n    {\n"
           "      \"path\": \"src/d/\",\n      \"kind\": \"directory\",\n      \"files\": [\n"
           "        {\n          \"path\": \"src/d/x.py\"\n        }\n      ]\n    }\n  ]\n}"},
      {"member impact has three keys", member,
       testing::kNoCyclesHead +
           ",\n  \"traced\": [\n    {\n"
           "      \"path\": \"a.py\",\n      \"kind\": \"file\",\n      \"files\": [\n        {\n"
           "          \"path\": \"a.py\",\n          \"impacts\": [\n            {\n"
           "              \"cycle_index\": 3,\n              \"relationship\": \"member\",\n"
           "              \"entry\": \"a.py\"\n            }\n          ]\n        }\n      ]\n"
           "    }\n  ]\n}"},
      {"optional string lists in key order", lists,
       testing::kNoCyclesHead +
           ",\n  \"unknown_paths\": [\n"
           "    \"nope.py\"\n  ],\n  \"excluded\": [\n    \"tests/\"\n  ],\n  \"cyclic_files\": [\n"
           "    \"a.py\",\n    \"b.py\"\n  ]\n}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_json_report(c.report), c.text) << c.name;
  }
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"src/\"q\".py", R"("src/\"q\".py")"},
      {"src\\a\\b.py", R"("src\\a\\b.py")"},
      {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
      {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"src/caf\xC3\xA9/\xE6\x97\xA5.py", "\"src/caf\xC3\xA9/\xE6\x97\xA5.py\""},  // UTF-8 as is
      {"emoji\xF0\x9F\x98\x80", "\"emoji\xF0\x9F\x98\x80\""},
      {"/ and \x7f stay", "\"/ and \x7f stay\""},
      // Bytes that are not UTF-8 become U+FFFD, one per maximal bad sequence.
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"a\xE6\x97"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // an overlong form
      {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},                          // truncated at the end
  };
  for (const Case& c : cases) {
    JsonReport report;
    // As the one element of unknown_paths, the string is written alone on a line four blanks deep,
    // between the two line breaks searched for below.
    report.unknown_paths = {c.text};
    std::string text = write_json_report(report);
    EXPECT_NE(text.find("\n    " + c.written + "\n"), std::string::npos) << text;
  }
}

TEST(JsonWriter, NoByteOrderMarkNoTrailingBlanksNoFinalNewline) {
  std::string text = write_json_report(testing::example_report());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '{');
  // A leading '{' rules out a byte-order mark, and a closing '}' rules out a final newline.
  EXPECT_EQ(text.back(), '}');
  // A blank before a line break would mean an indented line with nothing on it.
  EXPECT_EQ(text.find(" \n"), std::string::npos);
}

TEST(JsonWriter, StreamedListsGiveTheSameText) {
  // Lists produced while their record is written, element by element, in
  // pieces that the sink receives in order: the text is that of the whole
  // report. An empty optional list is left out, an empty required one is [].
  JsonReport no_traces = testing::example_report();
  no_traces.traced.clear();
  no_traces.excluded = {"tests/"};
  JsonReport no_cycles;
  // Each of these two reports leaves one streamed list empty, so both the left-out case and the
  // written-empty case are compared.
  no_cycles.traced = testing::example_report().traced;
  for (const JsonReport& report : {testing::example_report(), no_traces, no_cycles}) {
    std::string text;
    size_t pieces = 0;
    JsonWriter writer([&](std::string_view piece) {
      text.append(piece);
      ++pieces;
    });
    auto cycles = [&](JsonWriter& w) {
      for (const JsonCycle& cycle : report.cycles) w.element(cycle);
    };
    auto traces = [&](JsonWriter& w) {
      for (const JsonTrace& trace : report.traced) {
        auto files = [&](JsonWriter& fw) {
          for (const JsonTraceFile& file : trace.files) fw.element(file);
        };
        // Each trace writes its own files through a nested producer, and the record passed has
        // files empty, so only the producer supplies them.
        const JsonWriter::StreamedList streamed[] = {{"files", trace.files.empty(), files}};
        w.element(JsonTrace{trace.path, trace.kind, {}}, streamed);
      }
    };
    const JsonWriter::StreamedList streamed[] = {{"cycles", report.cycles.empty(), cycles},
                                                 {"traced", report.traced.empty(), traces}};
    // Both lists are cleared in the head, so every element in the text must come from a producer.
    JsonReport head = report;
    head.cycles.clear();
    head.traced.clear();
    writer.value(head, streamed);
    // These reports stay under 64 KiB, so nothing reaches the sink before flush.
    EXPECT_EQ(pieces, 0u);  // small texts wait for the flush
    writer.flush();
    EXPECT_EQ(text, write_json_report(report));
  }
}

TEST(JsonWriter, LargeReportsReachTheSinkInPieces) {
  JsonReport report;
  // Each 33-byte path takes about 41 bytes as a line: break, four blanks, two quotes and a comma.
  // Over 100000 paths that is about 4.1 MB.
  report.unknown_paths.assign(100000, "src/some/long/path/to/a/module.py");
  size_t pieces = 0, largest = 0, total = 0;
  JsonWriter writer([&](std::string_view piece) {
    ++pieces;
    largest = std::max(largest, piece.size());
    total += piece.size();
  });
  writer.value(report);
  writer.flush();
  EXPECT_GT(total, 3'000'000u);
  EXPECT_GT(pieces, 10u);
  // The buffer is handed on at the first item after it reaches 64 KiB, and one item here is tiny,
  // so each piece stays well under 128 KiB.
  EXPECT_LT(largest, 128u * 1024);
}

}  // namespace
}  // namespace gyx
