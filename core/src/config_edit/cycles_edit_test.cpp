/*
 * Tests the [cycles] edits by rendering the edited document and comparing the whole text, which
 * pins every kept comment, blank line and key position. It also loads the result back as a Config
 * to show it stays loadable. The cases cover each way the cycles table can be written (section,
 * dotted keys, header only, inline), the canonical cycle key, deduplication against existing
 * entries, and the shapes both edits refuse without changing anything.
 */
#include "config_edit/cycles_edit.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "config_edit/patch_error.h"

namespace gyx {
namespace {

using Texts = std::vector<std::string>;

// On a parse failure the test is marked failed and an empty document is returned, so the remaining
// assertions still run.
TomlDocument parse_ok(const std::string& text) {
  Result<TomlDocument, std::string> doc = TomlDocument::parse(text);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
  return doc.ok() ? std::move(doc).value() : TomlDocument::parse("").value();
}

// On a load failure the error is recorded together with the text that failed, and a default Config
// is returned so the test can go on.
Config load(const std::string& text) {
  Result<Config, ConfigError> loaded = Config::from_toml(text);
  EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().to_string()) << "\n" << text;
  return loaded.ok() ? std::move(loaded).value() : Config{};
}

TEST(CycleKey, ReplacesBackslashesAndSortsBytewise) {
  EXPECT_EQ(cycle_key({"b.py", "a\\c.py", "a.py"}), (Texts{"a.py", "a/c.py", "b.py"}));
  // Blanks are not trimmed, so " b.py" stays distinct from "b.py" and sorts before it; duplicates
  // are kept.
  EXPECT_EQ(cycle_key({" b.py", "b.py", "b.py"}), (Texts{" b.py", "b.py", "b.py"}));
  // Comparison is by unsigned byte, so a name starting with a multi-byte UTF-8 character sorts
  // after "z.py".
  EXPECT_EQ(cycle_key({"\xc3\xa9.py", "z.py"}), (Texts{"z.py", "\xc3\xa9.py"}));
  EXPECT_EQ(cycle_key({}), Texts{});
}

struct Case {
  const char* name;
  std::string before;
  Texts files;
  std::string after;
};

TEST(SetCyclicFiles, RewritesTheListInPlace) {
  const std::string roots = "source-roots = [\"src\"]\n";
  // The expected texts follow how the table is written. A missing table becomes a new section
  // after the last one, a dotted-key table gets a dotted key, and an inline table is rewritten as
  // a section. In the CRLF case the appended lines end in "\n".
  const Case cases[] = {
      {"no cycles table: a new one after the last section",
       roots + "\n[parse]\nlocal-imports = true\n",
       {"b.py", "a.py"},
       roots + "\n[parse]\nlocal-imports = true\n\n[cycles]\ncyclic-files = [\n    \"a.py\",\n    "
               "\"b.py\",\n]\n"},
      {"an empty list stays on one line",
       roots + "[cycles]\n",
       {},
       roots + "[cycles]\ncyclic-files = []\n"},
      {"byte order, backslashes as slashes, duplicates kept",
       roots + "[cycles]\n",
       {"b.py", "a\\c.py", "a.py", "b.py"},
       roots + "[cycles]\ncyclic-files = [\n    \"a.py\",\n    \"a/c.py\",\n    \"b.py\",\n    "
               "\"b.py\",\n]\n"},
      {"an existing key keeps its place, its comments and its neighbours",
       roots +
           "# the cycles\n[cycles] # table\nmax-cycles = 3\n# stored list\ncyclic-files = [ # old\n"
           "  \"old.py\", # gone\n] # after\nignore-dirs = ['x']\n\n[tool]\n",
       {"n.py"},
       roots + "# the cycles\n[cycles] # table\nmax-cycles = 3\n# stored list\ncyclic-files = [\n"
               "    \"n.py\",\n] # after\nignore-dirs = ['x']\n\n[tool]\n"},
      {"a one-line list is rewritten in the multi-line layout",
       roots + "[cycles]\ncyclic-files = [\"a.py\"]\n",
       {"a.py"},
       roots + "[cycles]\ncyclic-files = [\n    \"a.py\",\n]\n"},
      {"a missing key goes after the table's last key",
       roots + "[cycles]\nmin-scc-size = 2\n\n[[cycles.ignore]]\n"
               "files = [\"a.py\"]\n",
       {},
       roots + "[cycles]\nmin-scc-size = 2\ncyclic-files = []\n\n[[cycles.ignore]]\nfiles = "
               "[\"a.py\"]\n"},
      {"a cycles table of dotted keys gets a dotted key",
       roots + "cycles.max-cycles = 1\n\n[parse]\n",
       {"q\"uote.py"},
       roots +
           "cycles.max-cycles = 1\ncycles.cyclic-files = [\n    \"q\\\"uote.py\",\n]\n\n[parse]\n"},
      {"a cycles table named only by its entries gets a header",
       roots + "[[cycles.ignore]]\nfiles = [\"a.py\"]\n",
       {},
       roots + "[[cycles.ignore]]\nfiles = [\"a.py\"]\n\n[cycles]\ncyclic-files = []\n"},
      {"an inline cycles table becomes a section, its members kept",
       roots + "cycles = { max-cycles = 4, ignore = [{ files = [\"a.py\"] }] }\n",
       {},
       roots +
           "\n[cycles]\nmax-cycles = 4\nignore = [{ files = [\"a.py\"] }]\ncyclic-files = []\n"},
      {"CRLF text and a missing final line break",
       "source-roots = []\r\n[cycles]\r\nmax-cycles = 1",
       {"a.py"},
       "source-roots = []\r\n[cycles]\r\nmax-cycles = 1\ncyclic-files = [\n    \"a.py\",\n]\n"},
  };
  for (const Case& c : cases) {
    TomlDocument doc = parse_ok(c.before);
    EXPECT_TRUE(set_cyclic_files(doc, c.files)) << c.name;
    EXPECT_EQ(doc.render(), c.after) << c.name;
    // Loading the rendered text back must give exactly cycle_key of the input, so the written list
    // is both valid and canonical.
    EXPECT_EQ(load(doc.render()).cycles.cyclic_files, cycle_key(c.files)) << c.name;
  }
}

struct MergeCase {
  const char* name;
  std::string before;
  std::vector<Texts> cycles;
  std::string after;
  size_t added;  // entries appended
};

TEST(MergeIgnoredCycles, AppendsOnlyNewEntries) {
  const std::string roots = "source-roots = [\"src\"]\n";
  const std::string entry_ab =
      "[[cycles.ignore]]\nfiles = [\"a/c.py\", \"b.py\"]\nreason = \"known\"\n";
  // In the third case the five input cycles have keys {b}, {a,c}, {a}, {a,c}, {a,b}. The repeated
  // {a,c} is dropped, none matches the existing {a/c, b}, and the four that remain are appended in
  // the order {a}, {a,b}, {a,c}, {b}, before [tool].
  const MergeCase cases[] = {
      {"a present cycle in another order and with backslashes adds nothing",
       roots + entry_ab,
       {{"b.py", "a\\c.py"}},
       roots + entry_ab,
       0},
      {"nothing new leaves a document without cycles table alone",
       roots + "# end\n",
       {},
       roots + "# end\n",
       0},
      {"equal keys give one entry; new entries in key order after the existing ones",
       roots + "[cycles]\nmax-cycles = 2\n" + entry_ab + "\n[tool]\nx = 1\n",
       {{"b.py"}, {"c.py", "a.py"}, {"a.py"}, {"a.py", "c.py"}, {"b.py", "a.py"}},
       roots + "[cycles]\nmax-cycles = 2\n" + entry_ab +
           "\n[[cycles.ignore]]\nfiles = [\"a.py\"]\n"
           "\n[[cycles.ignore]]\nfiles = [\"a.py\", \"b.py\"]\n"
           "\n[[cycles.ignore]]\nfiles = [\"a.py\", \"c.py\"]\n"
           "\n[[cycles.ignore]]\nfiles = [\"b.py\"]\n"
           "\n[tool]\nx = 1\n",
       4},
      {"an entry's non-string elements are skipped for its key",
       "source-roots = []\ncycles.ignore = [{ files = [\"a.py\", 7] }]\n",
       {{"a.py"}},
       "source-roots = []\ncycles.ignore = [{ files = [\"a.py\", 7] }]\n",
       0},
      {"no cycles table: a [cycles] header and one entry",
       roots,
       {{"x\\y.py", "w.py"}},
       roots + "\n[cycles]\n\n[[cycles.ignore]]\nfiles = [\"w.py\", \"x/y.py\"]\n",
       1},
      {"inline entries become sections and count as existing",
       roots + "[cycles]\nignore = [\n  { files = [\"a.py\"], reason = \"r\" }, # "
               "first\n]\nmin-scc-size = 2\n",
       {{"a.py"}, {"b.py"}},
       roots + "[cycles]\nmin-scc-size = 2\n\n[[cycles.ignore]]\nfiles = [\"a.py\"]\nreason = "
               "\"r\"\n# first\n\n"
               "[[cycles.ignore]]\nfiles = [\"b.py\"]\n",
       1},
  };
  for (const MergeCase& c : cases) {
    TomlDocument doc = parse_ok(c.before);
    // Both the count and the full text are checked, so a count of 0 must also leave the text byte
    // for byte as it was, inline entries included.
    EXPECT_EQ(merge_ignored_cycles(doc, c.cycles), c.added) << c.name;
    EXPECT_EQ(doc.render(), c.after) << c.name;
  }
}

TEST(MergeIgnoredCycles, RoundTripsThroughTheConfiguration) {
  const std::string before =
      "source-roots = [\"src\"]\n"
      "cycles = { min-scc-size = 2, ignore = [{ files = [\"src/a.py\", \"src/b.py\"], reason = "
      "\"old\" }] }\n"
      "exclude = [\"tests\"]  # not analysed\n";
  TomlDocument doc = parse_ok(before);
  // ASSERT_TRUE on the optional only checks that the merge was not refused. {src/a.py, src/b.py}
  // already exists in inline form, so only {src/b.py, src/c.py} is appended.
  ASSERT_TRUE(merge_ignored_cycles(doc, {{"src/c.py", "src/b.py"}, {"src/b.py", "src/a.py"}}));
  Config config = load(doc.render());
  ASSERT_EQ(config.cycles.ignore.size(), 2u);
  // The rewritten old entry keeps its reason, while the appended one has none.
  EXPECT_EQ(config.cycles.ignore[0], (IgnoredCycle{{"src/a.py", "src/b.py"}, "old"}));
  EXPECT_EQ(config.cycles.ignore[1], (IgnoredCycle{{"src/b.py", "src/c.py"}, std::nullopt}));
  EXPECT_EQ(config.exclude, Texts{"tests"});
  // The exclude line, trailing comment included, must come through the rewrite of the inline
  // cycles table unchanged.
  EXPECT_NE(doc.render().find("exclude = [\"tests\"]  # not analysed\n"), std::string::npos);

  // set_cyclic_files on the now-standard table must leave the ignore entries as they were loaded
  // before.
  ASSERT_TRUE(set_cyclic_files(doc, {"src/c.py", "src/a.py"}));
  Config again = load(doc.render());
  EXPECT_EQ(again.cycles.ignore, config.cycles.ignore);
  EXPECT_EQ(again.cycles.cyclic_files, (Texts{"src/a.py", "src/c.py"}));
}

TEST(CyclesEdit, ShapesNoConfigurationHasAreLeftAlone) {
  // merge_ignored_cycles refuses a plain value, an array of tables named cycles, and an ignore of
  // plain strings. In the third text existing_keys finds no entries, so a.py counts as new and
  // reaches the shape check.
  for (const char* text :
       {"cycles = 3\n", "[[cycles]]\nx = 1\n", "[cycles]\nignore = [\"a.py\"]\n"}) {
    TomlDocument doc = parse_ok(text);
    EXPECT_FALSE(merge_ignored_cycles(doc, {{"a.py"}})) << text;
    EXPECT_EQ(doc.render(), text);
  }
  // The third text is left out here because its [cycles] is a proper table, so set_cyclic_files
  // would succeed.
  for (const char* text : {"cycles = 3\n", "[[cycles]]\nx = 1\n"}) {
    TomlDocument doc = parse_ok(text);
    EXPECT_FALSE(set_cyclic_files(doc, {"a.py"})) << text;
    EXPECT_EQ(doc.render(), text);
  }
}

// Each PatchError kind puts its own prefix before the message text.
TEST(PatchError, PrintableText) {
  EXPECT_EQ((PatchError{PatchError::Kind::Io, "Permission denied"}).to_string(),
            "config file I/O error: Permission denied");
  EXPECT_EQ((PatchError{PatchError::Kind::Parse, "line 1, column 5: oops"}).to_string(),
            "config parse error: line 1, column 5: oops");
}

}  // namespace
}  // namespace gyx
