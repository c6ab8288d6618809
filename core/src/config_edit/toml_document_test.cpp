/*
 * Tests TomlDocument, a TOML parser that keeps its source text so that an untouched document
 * renders back byte for byte and an edit changes only the lines it touches. A helper parses text
 * and records any error without stopping the test. The tests cover round trips over awkward
 * layouts, one-line error messages, a side-by-side walk against the TOML reader's tree, lookups by
 * key path, the string, key and array writers, and a table of edits. Each edited text must match
 * exactly and must parse again.
 */
#include "config_edit/toml_document.h"

#include <functional>

#include <gtest/gtest.h>

#include "config/toml_library.h"
#include "config/toml_reader.h"

namespace gyx {
namespace {

// Records a failed parse together with its error and the input text. It then returns the document
// parsed from an empty string, so the calling test keeps running and fails on its later checks as
// well.
TomlDocument parse_ok(const std::string& text) {
  Result<TomlDocument, std::string> doc = TomlDocument::parse(text);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error()) << "\n" << text;
  return doc.ok() ? std::move(doc).value() : TomlDocument::parse("").value();
}

// Documents in layouts an editor may trip over.
const char* const kOddDocuments[] = {
    "",
    "# only a comment, no line break",
    "\xEF\xBB\xBFsource-roots = [\"src\"]\n",
    "source-roots = [\"src\"]\r\n[cycles]\r\nmax-cycles = 3 # budget\r\n",
    "a=1\nb   =   'x'   # c\n\n\n[t]\n  c = 2\n",
    "s = \"\"\"\nline \\\n   joined \"quoted\" \"\"\"\"\nl = '''a 'b' c'''''\n",
    "k = \"[not] a # comment\"\n'quoted.key' = 1\n\"dq\" . bare = 2\n",
    "d = 1979-05-27 07:32:00Z\nt = 07:32:00\nf = [1.5e3, -inf, nan, 0x1F, 1_000]\n",
    "a = [ # first\n  \"x\", # after x\n  [1, [2]],\n  # before end\n]\n",
    "i = { a = 1, b.c = { d = [\"e\"] } }\n",
    "[[cycles.ignore]]\nfiles = [\"a.py\"]\n[cycles.ignore.meta]\nx = 1\n[[cycles.ignore]]\nfiles "
    "= []\n",
    "[ a . \"b\" ]\nx = 1\n[a]\ny = 2",
    "x = 1 # no final line break",
    "r = \"\"\"caf\\\n  \xC3\xA9\"\"\"\n",  // a character the reader must not ask about
                                            // (toml_reader.h)
};

// Each document must render exactly as it was parsed. A second render must give the same text, so
// render() does not change the document.
TEST(TomlDocument, RendersUntouchedTextByteForByte) {
  for (const char* text : kOddDocuments) {
    TomlDocument doc = parse_ok(text);
    EXPECT_EQ(doc.render(), text);
    EXPECT_EQ(doc.render(), doc.render());
  }
}

// Each case is invalid for its own reason: a missing value, a duplicate key, a duplicate header,
// an unterminated string, an unclosed array, and two keys that begin with bytes above 0x7F.
TEST(TomlDocument, RejectsTextThatIsNotTomlWithOneLine) {
  const char* const cases[] = {
      "a = \n",         "a = 1\na = 2\n", "[t]\n[t]\n", "a = \"unterminated\n",
      "x = [1,\n",      "\xff = 1\n",
      "\xC3\xA9 = 1\n",  // a character the reader's white-space test cannot answer (toml_reader.h)
  };
  for (const char* text : cases) {
    Result<TomlDocument, std::string> doc = TomlDocument::parse(text);
    ASSERT_FALSE(doc.ok()) << text;
    const std::string& error = doc.error();
    // rfind starting at position 0 can only match at the very start, so this checks that the error
    // begins with "line ".
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Walks the document's tree beside the TOML reader's and expects the same
// shape and the same decoded strings.
void expect_same_tree(const TomlDocument& doc, const TomlNode& node, const toml::node& ref,
                      const std::string& where) {
  // Walks the document node and the reader's node together and checks each TomlNode kind against
  // the matching reader kind. `where` builds a dotted and indexed path for failure messages.
  switch (node.kind) {
    case TomlNode::Kind::Table:
    case TomlNode::Kind::InlineTable: {
      const toml::table* table = ref.as_table();
      ASSERT_TRUE(table) << where;
      // The reader does not mark the tables made by dotted keys inside braces.
      if (node.end > node.begin) {
        EXPECT_EQ(table->is_inline(), node.kind == TomlNode::Kind::InlineTable) << where;
      }
      // Equal sizes, together with every document key being found in the reader's table, means the
      // two key sets match in both directions.
      ASSERT_EQ(node.children.size(), table->size()) << where;
      for (const auto& [key, index] : node.children) {
        const toml::node* child = table->get(key);
        ASSERT_TRUE(child) << where << "." << key;
        // The child is resolved through doc.get(node, key) rather than by using `index` directly.
        expect_same_tree(doc, *doc.get(node, key), *child, where + "." + key);
      }
      break;
    }
    case TomlNode::Kind::ArrayOfTables:
    case TomlNode::Kind::Array: {
      const toml::array* array = ref.as_array();
      ASSERT_TRUE(array) << where;
      // Plain arrays and arrays of tables are both walked through doc.items(), so an array of
      // tables is compared entry by entry with the reader's array.
      std::vector<const TomlNode*> items = doc.items(node);
      ASSERT_EQ(items.size(), array->size()) << where;
      for (size_t i = 0; i < items.size(); ++i) {
        expect_same_tree(doc, *items[i], *array->get(i), where + "[" + std::to_string(i) + "]");
      }
      break;
    }
    case TomlNode::Kind::String:
      ASSERT_TRUE(ref.is_string()) << where;
      // This compares decoded text, so escapes and line-ending backslashes in multi-line strings
      // must decode exactly as the reader decodes them.
      EXPECT_EQ(node.string, ref.as_string()->get()) << where;
      break;
    case TomlNode::Kind::OtherValue:
      // Numbers, booleans, dates and times are not compared by value. The check only confirms that
      // the reader also sees a non-string value.
      EXPECT_TRUE(ref.is_value() && !ref.is_string()) << where;
      break;
  }
}

TEST(TomlDocument, TreeMatchesTheTomlReader) {
  std::vector<std::string> texts(std::begin(kOddDocuments), std::end(kOddDocuments));
  // Adds a document with every escape form, a CRLF right after a multi-line opening delimiter, a
  // literal string holding a backslash, an empty quoted key, a dotted key into a table, and an
  // array of tables with mixed values.
  texts.push_back(
      "e = \"tab\\t quote\\\" slash\\\\ \\u00e9 \\U0001F600 \\b\\f\\r\\n\"\n"
      "m = \"\"\"\r\nfirst\r\n\"\"\"\n"
      "lit = 'C:\\path'\n"
      "\"\" = \"empty key\"\n"
      "cycles.max-cycles = 3\n"
      "[[cycles.ignore]]\nfiles = ['a\\b.py', \"c.py\", 3]\n");
  for (const std::string& text : texts) {
    TomlDocument doc = parse_ok(text);
    Result<toml::table, TomlSyntaxError> read = read_toml(text);
    // gtest builds the streamed message only when the assertion fails, so read.error() is reached
    // only in that case.
    ASSERT_TRUE(read.ok()) << read.error().description;
    expect_same_tree(doc, doc.root(), read.value(), "<root>");
  }
}

// Covers a table implied by a dotted key, an inline table, a string inside a section, two [[aot]]
// entries, and a table implied only by a sub-table header. A missing key, or a path that runs
// through a value, gives nullptr.
TEST(TomlDocument, LooksUpKinds) {
  TomlDocument doc =
      parse_ok("a.b = 1\ninline = { x = 1 }\n[t]\ns = 'v'\n[[aot]]\n[[aot]]\n[implicit.sub]\n");
  // Turns the kind into an int, with -1 for no node, so EXPECT_EQ can print both sides when they
  // differ.
  auto kind = [&](TomlKeyPath path) {
    const TomlNode* node = doc.find(path);
    return node ? static_cast<int>(node->kind) : -1;
  };
  EXPECT_EQ(kind({"a"}), static_cast<int>(TomlNode::Kind::Table));
  EXPECT_EQ(kind({"a", "b"}), static_cast<int>(TomlNode::Kind::OtherValue));
  EXPECT_EQ(kind({"inline"}), static_cast<int>(TomlNode::Kind::InlineTable));
  EXPECT_EQ(kind({"inline", "x"}), static_cast<int>(TomlNode::Kind::OtherValue));
  EXPECT_EQ(kind({"t", "s"}), static_cast<int>(TomlNode::Kind::String));
  EXPECT_EQ(kind({"aot"}), static_cast<int>(TomlNode::Kind::ArrayOfTables));
  // The two [[aot]] headers make one ArrayOfTables node with two entries.
  EXPECT_EQ(doc.items(*doc.find({"aot"})).size(), 2u);
  EXPECT_EQ(kind({"implicit"}), static_cast<int>(TomlNode::Kind::Table));
  EXPECT_EQ(kind({"missing"}), -1);
  EXPECT_EQ(kind({"t", "s", "deeper"}), -1);
}

TEST(TomlDocument, StringsAndKeysAreWrittenAsValidToml) {
  EXPECT_EQ(toml_string("a/b.py"), "\"a/b.py\"");
  EXPECT_EQ(toml_string("q\"b\\\t\n\x01\x7f é"), "\"q\\\"b\\\\\\t\\n\\u0001\\u007F é\"");
  EXPECT_EQ(toml_string("bad\xff"), "\"bad\xEF\xBF\xBD\"");
  EXPECT_EQ(toml_key("cyclic-files"), "cyclic-files");
  EXPECT_EQ(toml_key("a.b"), "\"a.b\"");
  EXPECT_EQ(toml_key(""), "\"\"");

  // A new TomlArray renders as []. Pushed items are joined with ", ". set_prefix sets the text
  // before an item, set_closing sets the text before ']', and the trailing comma follows the last
  // item.
  TomlArray array;
  EXPECT_EQ(array.render(), "[]");
  array.push_string("a");
  array.push_string("b");
  EXPECT_EQ(array.render(), "[\"a\", \"b\"]");
  array.set_prefix(0, "\n  ");
  array.set_prefix(1, "\n  ");
  array.set_trailing_comma(true);
  array.set_closing("\n");
  EXPECT_EQ(array.render(), "[\n  \"a\",\n  \"b\",\n]");
}

// One edit scenario: the input text, an edit that returns true when it behaved as the case expects
// (refusal cases negate the call), and the exact text expected afterwards.
struct EditCase {
  const char* name;
  std::string before;
  std::function<bool(TomlDocument&)> edit;
  std::string after;
};

TEST(TomlDocument, EditsInPlace) {
  // The members that push_table writes into the new table, each given as a key and a value already
  // written as TOML.
  const std::vector<std::pair<std::string, std::string>> files = {{"files", "[\"n.py\"]"}};
  // The cases fix where text goes. New keys go after a table's last key but ahead of comments that
  // belong to the next header, and root keys go before the first header. A table made of dotted
  // keys gets dotted keys, and an implicit table gets its header after its sub-tables. Inline
  // tables and inline arrays of inline tables become sections. Edits of the wrong kind are refused
  // and leave the text unchanged.
  const EditCase cases[] = {
      {"a value is replaced, its key and comment stay",
       "[t]\n# keep\nk   =   [1, 2] # note\nz = 0\n",
       [](TomlDocument& d) { return d.set_value({"t"}, "k", "[3]"); },
       "[t]\n# keep\nk   =   [3] # note\nz = 0\n"},
      {"a missing key goes after the table's last key, before the next header's comments",
       "[t]\nx = 1\n\n# about u\n[u]\n",
       [](TomlDocument& d) { return d.set_value({"t"}, "k", "2"); },
       "[t]\nx = 1\nk = 2\n\n# about u\n[u]\n"},
      {"a root key goes before the first header", "a = 1\n[t]\n",
       [](TomlDocument& d) { return d.set_value({}, "b c", "'x'"); },
       "a = 1\n\"b c\" = 'x'\n[t]\n"},
      {"a table of dotted keys gets a dotted key", "t.x = 1\nother = 2\n[u]\n",
       [](TomlDocument& d) { return d.set_value({"t"}, "y", "3"); },
       "t.x = 1\nother = 2\nt.y = 3\n[u]\n"},
      {"an implicit table gets its header after its sub-tables", "[t.sub]\nx = 1\n[u]\n",
       [](TomlDocument& d) { return d.set_value({"t"}, "y", "3"); },
       "[t.sub]\nx = 1\n\n[t]\ny = 3\n[u]\n"},
      {"no final line break before an appended key", "[t]\nx = 1",
       [](TomlDocument& d) { return d.set_value({"t"}, "y", "2"); }, "[t]\nx = 1\ny = 2\n"},
      {"a sub-table under the key is replaced by the value",
       "[t]\nx = 1\n[t.k]\na = 1\n[u]\nv = 1\n",
       [](TomlDocument& d) { return d.set_value({"t"}, "k", "2"); },
       "[t]\nx = 1\nk = 2\n[u]\nv = 1\n"},
      {"a value where a table is wanted is refused", "t = 1\n",
       [](TomlDocument& d) { return !d.set_value({"t"}, "k", "2") && !d.ensure_table({}, "t"); },
       "t = 1\n"},
      {"a new table goes after the last section", "a = 1\n[t]\nx = 1\n# trailing\n",
       [](TomlDocument& d) { return d.ensure_table({}, "n"); },
       "a = 1\n[t]\nx = 1\n\n[n]\n# trailing\n"},
      {"a new table in a document without sections", "a = 1",
       [](TomlDocument& d) { return d.ensure_table({}, "n"); }, "a = 1\n\n[n]\n"},
      {"an existing table is kept", "[t]\n",
       [](TomlDocument& d) { return d.ensure_table({}, "t"); }, "[t]\n"},
      {"an inline table becomes a section with its members as written",
       "t = { x=1, \"y z\" = [1,2] } # note\na = 2\n[u]\n",
       [](TomlDocument& d) { return d.ensure_table({}, "t"); },
       "a = 2\n[u]\n\n[t] # note\nx=1\n\"y z\" = [1,2]\n"},
      {"a new array of tables goes after the parent's sections",
       "[t]\nx = 1\n[t.sub]\ny = 1\n\n[u]\n",
       [&](TomlDocument& d) { return d.push_table({"t"}, "a", files); },
       "[t]\nx = 1\n[t.sub]\ny = 1\n\n[[t.a]]\nfiles = [\"n.py\"]\n\n[u]\n"},
      {"a pushed table follows the last entry and its sub-tables",
       "[[t.a]]\nfiles = []\n[t.a.meta]\nm = 1\n[u]\n",
       [&](TomlDocument& d) { return d.push_table({"t"}, "a", files); },
       "[[t.a]]\nfiles = []\n[t.a.meta]\nm = 1\n\n[[t.a]]\nfiles = [\"n.py\"]\n[u]\n"},
      {"an inline array of inline tables becomes sections, comments kept",
       "[t]\na = [ # entries\n  { files = [\"x.py\"] },\n  # second\n  {files=[]},\n]\nz = 1\n",
       [&](TomlDocument& d) { return d.push_table({"t"}, "a", files); },
       "[t]\nz = 1\n\n# entries\n[[t.a]]\nfiles = [\"x.py\"]\n\n# second\n[[t.a]]\nfiles=[]\n\n"
       "[[t.a]]\nfiles = [\"n.py\"]\n"},
      {"an empty inline array is replaced", "[t]\na = [] # none yet\n",
       [&](TomlDocument& d) { return d.push_table({"t"}, "a", files); },
       "[t]\n\n[[t.a]]\nfiles = [\"n.py\"]\n"},
      {"an array of other values is refused", "[t]\na = [1]\n",
       [&](TomlDocument& d) { return !d.push_table({"t"}, "a", files); }, "[t]\na = [1]\n"},
  };
  // Each case checks the edit's return value and the exact rendering. It then parses the rendered
  // text again, so every expected text is also shown to be valid TOML.
  for (const EditCase& c : cases) {
    TomlDocument doc = parse_ok(c.before);
    EXPECT_TRUE(c.edit(doc)) << c.name;
    EXPECT_EQ(doc.render(), c.after) << c.name;
    Result<TomlDocument, std::string> again = TomlDocument::parse(doc.render());
    EXPECT_TRUE(again.ok()) << c.name << ": " << (again.ok() ? "" : again.error());
  }
}

}  // namespace
}  // namespace gyx
