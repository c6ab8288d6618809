/*
 * Tests for import extraction, checked through one-line renderings of the records it returns.
 * render flattens a RawImport list into one line, and extract runs extract_imports and gives
 * either that line or the error text prefixed with "error: ". Table tests run sources against
 * fixed configs and cover statement imports, local imports, both string-import modes, line numbers
 * and syntax errors. Other tests call ImportCollector::line_of directly, reuse one ImportList
 * through extract_imports_into, and check is_dotted_name against a table of names.
 */
#include "parser/imports.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_fixture_test.h"
#include "parser/import_collector.h"

namespace gyx {
namespace {

using testing::parse_config;

// One line per import: "import L a.b as c, d", "from L .pkg: x",
// "string L pkg.mod" (L the line).
std::string render(const std::vector<RawImport>& imports) {
  std::string out;
  for (const RawImport& r : imports) {
    if (!out.empty()) out += " | ";
    switch (r.kind) {
      case ImportKind::Import:
        out += "import ";
        break;
      case ImportKind::From:
        out += "from ";
        break;
      case ImportKind::String:
        out += "string ";
        break;
    }
    out += std::to_string(r.line) + " ";
    // A from-import shows its level as that many dots, then its module if it has one. "from .
    // import x" has level 1 and no module, so it renders as ".: x". Other kinds are checked to
    // carry level 0 and no module.
    if (r.kind == ImportKind::From) {
      out += std::string(r.level, '.') + r.module.value_or("") + ": ";
    } else {
      EXPECT_EQ(r.level, 0u);
      EXPECT_FALSE(r.module.has_value());
    }
    // Names are joined with ", ", and each alias is shown after " as ".
    for (size_t i = 0; i < r.names.size(); ++i) {
      if (i) out += ", ";
      out += r.names[i].name;
      if (r.names[i].asname) out.append(" as ").append(*r.names[i].asname);
    }
  }
  return out;
}

// Failures come back as strings too, so every case can be compared with a single EXPECT_EQ.
std::string extract(std::string_view text, const ParseConfig& config) {
  ImportsResult imports = extract_imports(text, config);
  if (!imports.ok()) return "error: " + imports.error();
  return render(imports.value());
}

struct Case {
  const char* source;
  ParseConfig config;
  const char* expected;
};

// In the cases below, the first flag turns on local imports and the second turns on string
// imports. kCalls and kLocalCalls then match only call sites, as the call-site tests show.
const ParseConfig kDefaults = parse_config(false, false);
const ParseConfig kLocal = parse_config(true, false);
const ParseConfig kCalls = parse_config(false, true);
const ParseConfig kLocalCalls = parse_config(true, true);
// The last argument changes which dotted strings count: under kAll2, 'pkg.mod' and 'a.b' alone are
// not recorded while 'pkg.sub.mod' is, and under kAll0, 'os' and 'hello' are.
const ParseConfig kAll2 = parse_config(false, true, StringImportsMode::All, 2);
const ParseConfig kLocalAll2 = parse_config(true, true, StringImportsMode::All, 2);
const ParseConfig kAll0 = parse_config(false, true, StringImportsMode::All, 0);

TEST(ExtractImports, ImportStatements) {
  const Case cases[] = {
      {"", kDefaults, ""},
      {"# nothing\n\n", kDefaults, ""},
      {"import a.b as c, d", kDefaults, "import 1 a.b as c, d"},
      {"from . import x", kDefaults, "from 1 .: x"},
      {"from ..pkg.sub import *", kDefaults, "from 1 ..pkg.sub: *"},
      {"from ... import a as b", kDefaults, "from 1 ...: a as b"},
      {"x = 1\nfrom a import (\n    b,\n    c as d,\n)\nimport e", kDefaults,
       "from 2 a: b, c as d | import 6 e"},
      {"import a; import b", kDefaults, "import 1 a | import 1 b"},
      {"import \\\n  a", kDefaults, "import 1 a"},
      {"from __future__ import annotations\nimport typing", kDefaults,
       "from 1 __future__: annotations | import 2 typing"},
  };
  // Streaming the source into the failure message names which case failed.
  for (const Case& c : cases) EXPECT_EQ(extract(c.source, c.config), c.expected) << c.source;
}

TEST(ExtractImports, LocalImportsOnlyWhenAskedFor) {
  const char* source =
      "import a\n"
      "if TYPE_CHECKING:\n"
      "    import b\n"
      "def f():\n"
      "    from c import d\n"
      "    class K:\n"
      "        import e\n"
      "try:\n"
      "    import f\n"
      "except ImportError:\n"
      "    import g\n"
      "else:\n"
      "    import h\n"
      "finally:\n"
      "    import i\n"
      "with x:\n"
      "    import j\n"
      "for x in y:\n"
      "    import k\n"
      "else:\n"
      "    import l\n"
      "while x:\n"
      "    import m\n"
      "if a:\n"
      "    pass\n"
      "elif b:\n"
      "    import n\n"
      "else:\n"
      "    import o\n"
      "match x:\n"
      "    case 1:\n"
      "        import p\n";
  EXPECT_EQ(extract(source, kDefaults), "import 1 a");
  EXPECT_EQ(extract(source, kCalls), "import 1 a");  // string imports do not enter bodies
  // With local imports on, every nested import is recorded at its own line, in text order.
  EXPECT_EQ(extract(source, kLocal),
            "import 1 a | import 3 b | from 5 c: d | import 7 e | import 9 f | import 11 g | "
            "import 13 h | "
            "import 15 i | import 17 j | import 19 k | import 21 l | import 23 m | import 27 n | "
            "import 29 o | import 32 p");
}

// A call-site string is recorded only when it is the first positional argument, written as a plain
// str literal, and forms a dotted name. Relative names, keyword or starred arguments, bytes,
// f-strings, x.__import__ and other callees all give nothing. Adjacent literals are joined first,
// so 'a.b' 'c' gives "a.bc".
TEST(ExtractImports, StringImportsAtCallSites) {
  const Case cases[] = {
      {"import importlib\nimportlib.import_module(\n    'pkg.mod')", kCalls,
       "import 1 importlib | string 3 pkg.mod"},
      {"__import__('os')", kCalls, "string 1 os"},
      {"import_module('a.b')\nx.y.import_module('c')", kCalls, "string 1 a.b | string 2 c"},
      {"import_module('.sub', 'pkg')", kCalls, ""},
      {"import_module(name)", kCalls, ""},
      {"import_module(name='a.b')", kCalls, ""},
      {"import_module(*a, 'a.b')", kCalls, ""},
      {"import_module(b'a.b')", kCalls, ""},
      {"import_module(f'a.b')", kCalls, ""},
      {"x.__import__('a.b')", kCalls, ""},
      {"load('a.b')", kCalls, ""},
      {"import_module('a.b' 'c')", kCalls, "string 1 a.bc"},
      {"import_module('a-b')", kCalls, ""},
      {"def f():\n    import_module('a.b')", kCalls, ""},
      {"def f():\n    import_module('a.b')", kLocalCalls, "string 2 a.b"},
      {"x = import_module('a.b')", kDefaults, ""},
      {"x = [import_module('a.b'), __import__(import_module('c.d').name)]", kCalls,
       "string 1 a.b | string 1 c.d"},
      {"import_module(__import__('a'))", kCalls, "string 1 a"},
      {"x = 'a.b.c'", kCalls, ""},
  };
  // Nested calls are found in pre-order. In import_module(__import__('a')), only 'a' is recorded,
  // because the outer call's argument is not a string.
  for (const Case& c : cases) EXPECT_EQ(extract(c.source, c.config), c.expected) << c.source;
}

// Pre-order decides the order: in a def, the defaults come first, then the body if local imports
// are on, then decorators, and then the return annotation. Parameter annotations are not recorded.
// Dict displays give all their keys before their values.
TEST(ExtractImports, StringImportsEverywhere) {
  const Case cases[] = {
      {"x = 'pkg.sub.mod'", kAll2, "string 1 pkg.sub.mod"},
      {"'a.b.c'\nimport x", kAll2,
       "string 1 a.b.c | import 2 x"},  // a docstring is a constant like any other
      {"x = ['pkg.mod', 'pkg.sub.mod ', 'pkg.sub.mod-x', 'a..b.c', '.a.b.c']", kAll2, ""},
      {"x = f'pkg.sub.{x}'", kAll2, ""},
      {"x = f'{\"a.b.c\"}' f'{x:{\"d.e.f\"}}'", kAll2, "string 1 a.b.c | string 1 d.e.f"},
      {"x = b'a.b.c'", kAll2, ""},
      {"x = 'a.b' '.c'", kAll2, "string 1 a.b.c"},
      {"x = ('os', 'hello', 'a.b', '', 'a b')", kAll0,
       "string 1 os | string 1 hello | string 1 a.b"},
      {"x = '\\N{LATIN SMALL LETTER E WITH ACUTE}t\\u00e9.m\\x6fd.x'", kAll2,
       "string 1 \xC3\xA9t\xC3\xA9.mod.x"},
      {"x = ['a.b.c' for y in 'd.e.f' if 'g.h.i']", kAll2, "string 1 a.b.c"},
      {"x = {'a.b.c': 'd.e.f' for k in 'x.y.z'}", kAll2, "string 1 a.b.c | string 1 d.e.f"},
      {"def f(a: 'p.p.p' = 'd.d.d', *b: 'q.q.q', **c: 'r.r.r') -> 'z.z.z':\n    'b.b.b'", kAll2,
       "string 1 d.d.d | string 1 z.z.z"},
      {"def f(a: 'p.p.p' = 'd.d.d') -> 'z.z.z':\n    'b.b.b'", kLocalAll2,
       "string 1 d.d.d | string 2 b.b.b | string 1 z.z.z"},
      {"x: 'a.b.c' = 'd.e.f'", kAll2, "string 1 a.b.c | string 1 d.e.f"},
      {"@dec('d.d.d')\ndef f(a='a.a.a', *, k='k.k.k') -> 'r.r.r':\n    'b.b.b'", kLocalAll2,
       "string 2 a.a.a | string 2 k.k.k | string 3 b.b.b | string 1 d.d.d | string 2 r.r.r"},
      {"@dec('d.d.d')\nclass C('b.b.b', m='k.k.k'):\n    'x.x.x'", kAll2,
       "string 2 b.b.b | string 2 k.k.k | string 1 d.d.d"},
      {"if 'a.b.c':\n    'd.e.f'\nelif 'g.h.i':\n    pass", kAll2, "string 1 a.b.c"},
      {"if 'a.b.c':\n    'd.e.f'\nelif 'g.h.i':\n    pass", kLocalAll2,
       "string 1 a.b.c | string 2 d.e.f | string 3 g.h.i"},
      {"x = {'k.k.k': 'v.v.v', **d, 'l.l.l': 'w.w.w'}", kAll2,
       "string 1 k.k.k | string 1 l.l.l | string 1 v.v.v | string 1 w.w.w"},
      {"f('a.a.a', 'b.b.b', k='c.c.c')", kAll2, "string 1 a.a.a | string 1 b.b.b | string 1 c.c.c"},
      {"x = lambda a='d.d.d': 'b.b.b'", kAll2, "string 1 d.d.d | string 1 b.b.b"},
      {"match x:\n    case 'a.b.c' | {'d.e.f': 1} | k.C(x='g.h.i'):\n        'x.y.z'", kAll2,
       "string 2 a.b.c | string 2 d.e.f | string 2 g.h.i"},
      {"match 'x.y.z':\n    case 'a.b.c' | {'d.e.f': 1} | k.C(x='g.h.i') if 'j.k.l':\n        "
       "'m.n.o'",
       kLocalAll2,
       "string 1 x.y.z | string 2 a.b.c | string 2 d.e.f | string 2 g.h.i | string 2 j.k.l | "
       "string 3 m.n.o"},
      {"type X[T: 'b.b.b', U = 'd.d.d'] = 'a.b.c'", kAll2, "string 1 b.b.b | string 1 a.b.c"},
      {"try:\n    'a.b.c'\nexcept E('d.e.f'):\n    'g.h.i'", kLocalAll2,
       "string 2 a.b.c | string 3 d.e.f | string 4 g.h.i"},
      {"with open('a.b.c') as f:\n    pass", kAll2, "string 1 a.b.c"},
      {"assert x, 'a.b.c'\nraise E('d.e.f')", kAll2, "string 1 a.b.c | string 2 d.e.f"},
      {"x = '''a.b.c'''", kAll2, "string 1 a.b.c"},
      {"x = (\n  'a.b.c'\n)", kAll2, "string 2 a.b.c"},
  };
  // Each case prints its source if it fails.
  for (const Case& c : cases) EXPECT_EQ(extract(c.source, c.config), c.expected) << c.source;
}

TEST(ExtractImports, LongExpressionsAreWalkedWithoutRecursion) {
  // A left-deep chain of 200000 additions: the walk must neither overflow the
  // stack nor lose the source order of the constants.
  std::string source = "x = 'm.a.first'";
  // Each " + 'a.b.c'" adds one more level to the left-deep BinOp chain, so the expression is
  // 200001 levels deep.
  for (int i = 0; i < 200000; ++i) source += " + 'a.b.c'";
  source += " + 'm.z.last'";
  ImportsResult result = extract_imports(source, kAll2);
  ASSERT_TRUE(result.ok()) << result.error();
  const std::vector<RawImport>& imports = result.value();
  // 200002 = the first constant + 200000 repeated ones + the last constant.
  ASSERT_EQ(imports.size(), 200002u);
  EXPECT_EQ(imports.front().names[0].name, "m.a.first");
  EXPECT_EQ(imports.back().names[0].name, "m.z.last");
}

TEST(ExtractImports, LineNumbers) {
  const char* lf = "import a\n\nfrom b import (\n  c,\n)\nx = 'p.q.r'\n";
  const char* crlf = "import a\r\n\r\nfrom b import (\r\n  c,\r\n)\r\nx = 'p.q.r'\r\n";
  // The CRLF text must give the same lines as the LF text, since line numbering counts only '\n'
  // bytes.
  EXPECT_EQ(extract(lf, kAll2), "import 1 a | from 3 b: c | string 6 p.q.r");
  EXPECT_EQ(extract(crlf, kAll2), extract(lf, kAll2));
  // Only '\n' ends a line for numbering; lone carriage returns do not.
  EXPECT_EQ(extract("import a\rimport b\r", kDefaults), "import 1 a | import 1 b");
}

// Newlines are counted many bytes at a time, with an index of the counts
// at fixed steps: imports after lines of every length put newlines and
// offsets on each side of every step edge, "\r\n" and a lone '\r' among
// them, and a decorator visited after its body asks for an earlier line.
TEST(ExtractImports, LineNumbersAtEveryOffset) {
  std::string source;
  // "literal" + std::string&& makes GCC 12 warn of an overlapping memcpy that
  // cannot happen (GCC bug 105651).
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  // Each k adds records in one of four shapes. Shapes 0 and 1 give one record each, shape 2 gives
  // two (the decorator string and "import qK"), and shape 3 gives none, because its string holds
  // only newlines. So 75 × (1 + 1 + 2 + 0) = 300 records.
  for (int k = 0; k < 300; ++k) {
    const std::string name = "m" + std::to_string(k) + ".x.y";
    switch (k % 4) {
      case 0:
        source += "import " + name + "\n";
        break;
      case 1:
        source += "x = '" + name + "'\r\n";
        break;
      case 2:
        // The lone '\r' between the decorator and "def" does not count toward the line number, so
        // the decorator and def share a numbered line.
        source += "@d('" + name + "')\rdef f():\n  import q" + std::to_string(k) + "\n";
        break;
      case 3:
        source += "'''" + std::string(k % 37, '\n') + "'''\n";
        break;
    }
    // Comment lines of k*7%71 bytes shift the offsets that follow, so records land on both sides
    // of the 256-byte block edges of the newline index.
    source += "#" + std::string(k * 7 % 71, 'c') + "\n";
  }
#pragma GCC diagnostic pop
  ImportsResult result = extract_imports(source, kLocalAll2);
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result.value().size(), 300u);
  for (const RawImport& r : result.value()) {
    // The expected line is one more than the count of '\n' bytes before the name's first
    // occurrence in the source.
    const std::string_view before =
        std::string_view(source).substr(0, source.find(r.names[0].name));
    EXPECT_EQ(r.line, 1 + std::count(before.begin(), before.end(), '\n')) << r.names[0].name;
  }
}

// Offsets asked for in any order: a few bytes past the last one (counted
// from its answer), back, far ahead, and past the end of the text.
TEST(ImportCollector, LineOfOffsetsInAnyOrder) {
  std::string text;
  // Lines of k*13%97 bytes, with every fifth line ending in "\r\n", put newlines at uneven
  // offsets.
  for (int k = 0; k < 400; ++k) text += std::string(k * 13 % 97, 'x') + (k % 5 ? "\n" : "\r\n");
  const auto size = static_cast<uint32_t>(text.size());
  // Offsets past the end are clamped to the text size, the same way line_of clamps them.
  auto want = [&](uint32_t offset) {
    auto end = text.begin() + std::min(offset, size);
    return static_cast<uint32_t>(1 + std::count(text.begin(), end, '\n'));
  };
  // Two more entries than the text size, so the walk also asks for the offsets size and size + 1.
  std::vector<uint32_t> every_byte(size + 2);
  for (uint32_t i = 0; i < every_byte.size(); ++i) every_byte[i] = i;
  // Each walk tests a different path through the cache of the last offset asked for: small steps
  // forward, steps backward, long jumps, and offsets beyond the text.
  const std::vector<std::pair<const char*, std::vector<uint32_t>>> walks = {
      {"forward across step edges", {0, 1, 2, 17, 100, 255, 256, 257, 511, 512, 600, 856, 857}},
      {"backward", {9000, 8999, 8000, 300, 299, 0}},
      {"far ahead, then near", {10, 5000, 5001, 5257, 15000, 15010, 15266, 15267}},
      {"past the end", {size - 1, size, size + 10, size + 300, 3, size + 1}},
      {"every byte", every_byte},
  };
  const ParseConfig config;
  for (const auto& [what, offsets] : walks) {
    ImportList list;
    // A new collector for each walk starts with an empty index and no cached offset, so one walk's
    // state cannot hide a fault in another.
    ImportCollector collector(text, config, &list);
    for (uint32_t offset : offsets)
      EXPECT_EQ(collector.line_of(offset), want(offset)) << what << " " << offset;
  }
}

// One list reused file after file, each file's imports written over the
// last ones': imports of other shapes (more or fewer names, with and
// without a module or aliases), failures and empty files in between leave
// nothing of an earlier file behind.
TEST(ExtractImports, IntoAReusedList) {
  // One from-import of 40 names, 39 of them aliased, so it is longer than any record that comes
  // after it in the file list.
  std::string many = "from pkg.sub import n0";
  for (int k = 1; k < 40; ++k)
    many += ", n" + std::to_string(k) + " as alias_number_" + std::to_string(k);
  const std::vector<std::string> files = {
      many + "\nimport a.long_module_name_here as b, c\nx = 'p.q.r'\n",
      "from . import m\n",
      "",
      "import a\nfrom ..x.y import (z,\n w as v)\n",
      "def f(:\n",
      many + "\n",
      "from x import *\nimport_module('a.b.c')\n",
  };
  ImportList list;
  // The same list is kept across both configs and all files without being cleared, so any leftover
  // data from an earlier file would show up in the rendering.
  for (const ParseConfig& config : {kAll2, kDefaults}) {
    for (const std::string& file : files) {
      // The padding follows the file in memory but stays outside the view, as extract_imports_into
      // requires.
      std::string padded = file + std::string(kImportTextPadding, '\0');
      Status<std::string> got =
          extract_imports_into(std::string_view(padded.data(), file.size()), config, &list);
      const std::string rendered =
          got.ok() ? render({list.view().begin(), list.view().end()}) : "error: " + got.error();
      EXPECT_EQ(rendered, extract(file, config)) << file;
      // A failed parse must leave the list size at zero.
      if (!got.ok()) {
        EXPECT_EQ(list.size, 0u);
      }
    }
  }
}

// An import of more names than the parser hands over at once keeps every
// name, in order, in one record: at module level, where it comes in parts,
// and in a body, where it does not; names written over several lines and
// with non-ASCII letters (normalised) as well.
TEST(ExtractImports, LongImportsKeepEveryName) {
  std::string names, want;
  for (int k = 0; k < 5000; ++k) {
    const std::string n = std::to_string(k);
    // Every name with k % 7 == 3 starts with a fullwidth letter, and the expected rendering has a
    // plain "n" in its place.
    const std::string name = k % 7 == 3 ? "\xef\xbd\x8e" + n : "n" + n;  // fullwidth n
    names += (k ? ",\n  " : "") + name + (k % 5 == 0 ? " as a" + n : "");
    want += (k ? ", n" : "n") + n + (k % 5 == 0 ? " as a" + n : "");
  }
  const std::string from = "from .pkg import (" + names + ")\n";
  std::string import = "import " + names + "\n";
  // The plain import is put on one line, because an import statement without parentheses cannot
  // span lines.
  std::erase(import, '\n');
  import += "\n";
  struct LongCase {
    std::string source;
    ParseConfig config;
    std::string expected;  // the start of the rendering
  };
  const LongCase cases[] = {
      {"x = 1\n" + from + "import z\n", kDefaults, "from 2 .pkg: " + want + " | import 5002 z"},
      {"import y; " + import, kDefaults, "import 1 y | import 1 " + want},
      {"def f():\n    " + import, kLocal, "import 2 " + want},
      {"x = 1\n" + from + "y = (\n", kDefaults, "error: '(' was never closed at byte offset "},
  };
  for (const LongCase& c : cases) {
    const std::string got = extract(c.source, c.config);
    // Only the start of each rendering is compared, so the error case need not fix the byte
    // offset.
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.source.substr(0, 40);
  }
}

TEST(ExtractImports, SyntaxErrorsGiveTheErrorTextAndNoImports) {
  // "import a\n" takes 9 bytes and '(' is 4 bytes into "x = (", which gives offset 13.
  EXPECT_EQ(extract("import a\nx = (\n", ParseConfig{}),
            "error: '(' was never closed at byte offset 13");
  std::string error = extract("import a\nprint 'x'\n", ParseConfig{});
  // Only the offset is checked here, not the wording of the error message.
  EXPECT_EQ(error.substr(error.size() - std::string(" at byte offset 15").size()),
            " at byte offset 15");
  // Byte 9 is the 0xFF byte, right after "import a\n", and the UTF-8 check reports it before any
  // parsing is done.
  EXPECT_EQ(extract("import a\n\xFF\n", ParseConfig{}),
            "error: invalid UTF-8 in source at byte offset 9");
}

// Each entry pairs a text with whether is_dotted_name should accept it, including the empty text,
// bad dots, ASCII punctuation and non-ASCII characters.
TEST(DottedName, Table) {
  struct {
    const char* text;
    bool dotted;
  } cases[] = {
      {"pkg.mod", true},
      {"_x.y2", true},
      {"os", true},
      {"\xC3\xA9t\xC3\xA9.m", true},  // Unicode letters
      {"a.b\xD9\xA3", true},          // an Arabic-Indic digit after the first character
      {"", false},
      {".rel", false},
      {"pkg.", false},
      {"a..b", false},
      {"a-b.c", false},
      {"1a.b", false},
      {"pkg/mod", false},
      {"a b", false},
      {"a.b ", false},
      {"a.\xC2\xB2", false},      // a digit (No) cannot start a part
      {"a.\xE2\x82\xAC", false},  // a currency sign
  };
  for (const auto& c : cases) EXPECT_EQ(is_dotted_name(c.text), c.dotted) << c.text;
}

}  // namespace
}  // namespace gyx
