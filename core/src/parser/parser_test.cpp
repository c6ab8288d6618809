/*
 * Runs the Python parser over lists of sources that must parse and sources that must fail, then
 * checks its finer promises. It checks that parsing statement by statement matches a whole-module
 * parse, that arena and token memory stay bounded, that nesting limits give errors rather than
 * crashes, and that long flat input parses. It also checks decoded string values, f-string parts,
 * node offsets, class patterns and identifier normalisation. Each case fills a Parsed through
 * parse(), which wraps parse_module. The statement-level tests call parse_statements with a
 * callback that receives one module-level Stmt at a time.
 */
#include "parser/parser.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gyx::py {
namespace {

// Keeps the arena and token vector handed to parse_module beside its result, so they stay alive as
// long as the result does; module is meaningful only when ok is true, and error only when it is
// false.
struct Parsed {
  Arena arena;
  std::vector<Token> tokens;
  Module module;
  SyntaxError error;
  bool ok = false;
};

// Copies either the value or the error out of the Result; on failure module keeps its default
// value, and on success error keeps its default value.
void parse(std::string_view text, Parsed* p) {
  Result<Module, SyntaxError> parsed = parse_module(text, &p->arena, &p->tokens);
  p->ok = parsed.ok();
  if (p->ok) p->module = parsed.value();
  else p->error = parsed.error();
}

// Valid Python 3.13 (and 3.14 where noted): each must parse.
const char* const kValid[] = {
    "",
    "\n\n# comment only\n",
    "x = 1",
    "*a, = b",
    "*a",  // only the compiler rejects a lone starred expression
    "a, *b, *c = d",
    "x = *a, *b",
    "del (a), [b], c.d, e[0],",
    "(a): int = 1",
    "x.y: int",
    "x: int = yield",
    "x += yield",
    "a = b = c, d = e",
    "f(*a, b, c=1, *d, **e, f=2)",
    "f(x for x in y)",
    "f(a=1, a=2)",
    "def f(a, a): pass",
    "nonlocal x\nreturn 1\nbreak\nawait x\nyield x",
    "print(*a if b else c)",
    "1if x else 2",
    "0x1for x in y",
    "x = 1..real",
    "[x := 1 for y in z]",
    "(x := 1)",
    "a[b := 1, c]",
    "a[*b]",
    "a[1:2, ::3, :]",
    "lambda: (yield)",
    "lambda a, /, b=1, *c, d, e=2, **f: 0",
    "def f(a, /, b, *, c): pass",
    "def f(a=1, /, b=2, *args: *Ts, c, d=3, **kw,): pass",
    "def f(*a,): pass",
    "async def f():\n  async with a as b, c:\n    async for x in y:\n      await z\n  return [i "
    "async for i in w]",
    "@a.b(c)[d]\n@x := y\nclass A(B, *c, metaclass=M, **k): pass",
    "with (a as b, c as d,): pass",
    "with (a, b): pass",
    "with (a, b) as c: pass",
    "with (yield): pass",
    "with a as (b, c), d as e.f: pass",
    "for x, in y: pass\nelse: pass",
    "for x in *a, b: pass",
    "while x := f(): pass",
    "if a: pass\nelif b: pass\nelif c: pass\nelse: pass",
    "try: pass\nexcept (A, B) as e: pass\nexcept: pass\nelse: pass\nfinally: pass",
    "try: pass\nexcept* A: pass\nexcept* (B, C) as e: pass",
    "try: pass\nexcept A, B: pass",     // 3.14
    "try: pass\nexcept A, : pass",      // 3.14, trailing comma
    "try: pass\nexcept* A, B, : pass",  // 3.14
    "try: pass\nfinally: pass",
    "import a.b as c, d\nfrom . import (x, y,)\nfrom ...a.b import *\nfrom .... import z",
    "global a, b",
    "assert x, 'msg'",
    "raise\nraise x\nraise x from y",
    "x = 'a' 'b' \"c\" '''d''' r'\\e'",
    "x = b'a' rb'\\x' BR'b'",
    "x = u'a' U'b' R'c'",
    "x = f'a' 'b' rf'c{d}'",
    "x = '\\N{BULLET} \\x41 \\u0041 \\U00000041 \\101 \\q'",
    "x = f'{x!r:>{width}.{prec}}'",
    "x = f'{x=}' f'{x = !r:10}' f'{x=:>10}'",
    "x = f'{a!=b}' f'{x:=5}' f'{(x:=5)}'",
    "x = f'{f'{f'{x}'}'}'",    // PEP 701: the same quotes nested
    "x = f'{'\\n'.join(a)}'",  // PEP 701: backslash in the expression
    "x = f'''{\n  a  # a comment\n  + b\n}'''",
    "x = f'{x:{y}}' f'{{literal}}' f'\\N{BULLET}{x}'",
    "x = f'{value:{width:{0}}.{precision:1}}'",  // three levels of fields
    "x = f'{x!r }' f'{*x}' f'{x:{y=}}'",
    "x = f'{ {1: 2}[1] }' f'{(lambda: 1)()}' f'{yield}'",
    "x = t'{x}' t'a' t'{y!r:>3}'",  // 3.14
    "type X = int",
    "type X[T: int = str, *Ts = *tuple[int], **P = [int]] = list[T]",
    "def f[T, *Ts, **P](x: T) -> T: pass",
    "class A[T: (int, str)](Base[T]): pass",
    "match x:\n case 1 | -2 | 3.5 | 1+2j | -1-2j | 'a' 'b' | b'c' | None | True | False: pass",
    "match x:\n case [a, *rest] | (a, *rest) | (): pass\n case [*_]: pass",
    "match x:\n case {'a': 1, **rest}: pass\n case {a.b: _, 1: [c]}: pass",
    "match x:\n case Point(0, y=1) | a.b.C(x=_) as p if p > 1: pass",
    "match x:\n case (a) as b: pass\n case _: pass",
    "match x, y:\n case 1, 2: pass",
    "match *a, b:\n case 1: pass",
    "match [a, b]:\n case [1, 2]: pass",
    "match = 1\nmatch.x = 2\nmatch(x)\nmatch[x] = 3\ncase = type = _ = 4",
    "type(x)\ntype = 5\nprint(type, match)",
    "x = 1; y = 2;",
    "if x: pass; pass",
    "x = \\\n  1",
    "if x:\n    a\n  \\\n  # c\n    b",
    "x = [\n  1,  # c\n  2,\n]",
    "\fx = 1\n",
    "x = 1\r\ny = 2\r\n",
    "x = 1\ry = 2",
    "\xEF\xBB\xBFx = 1",
    "\xC3\xA9t\xC3\xA9 = 1\n\xEF\xBD\x98 = 2",  // Unicode identifiers, one of them NFKC-normalised
    "x = not not not y",
    "x = -a ** -b",
    "x = a < b <= c is not d not in e",
    "x = {**a, 'b': 1}\ny = {*a, b}\nz = {a: b for a, b in c}",
    "x = [a for b in c if d if e for f in g]",
};

// Invalid in CPython 3.13, at parse time.
const char* const kInvalid[] = {
    "print 'x'",
    "exec 'x'",
    "x := 1",
    "[y for y in z if x := 1]",
    "del *a",
    "del f()",
    "del a, *b",
    "(a, b): int",
    "[a]: int",
    "f(): int",
    "f(x for x in y, 1)",
    "f(1, x for x in y)",
    "f(x for x in y,)",
    "f(**a, *b)",
    "f(a=1, b)",
    "f(**a, b)",
    "f(a.b=1)",
    "f(*a for a in b)",
    "{**a for a in b}",
    "[*a for a in b]",
    "x = (*a)",
    "a = yield = b",
    "(yield) = 1",
    "a + 1 = 2",
    "f() += 1",
    "(a, b) += 1",
    "True = 1",
    "x.True",
    "import a.b as c.d",
    "import (a)",
    "import .a",
    "from a import b.c",
    "from . import a, b,",
    "from . import *, a",
    "from .a import (*)",
    "from a import",
    "def f(*): pass",
    "def f(*, **k): pass",
    "def f(a=1, b): pass",
    "def f(**k, a): pass",
    "def f(/, a): pass",
    "def f(a, /, /): pass",
    "def f(*a, /): pass",
    "def f(*a=1): pass",
    "lambda *: 0",
    "lambda a=1, b: 0",
    "lambda: x = 1",
    "class A(x for x in y): pass",
    "x = a if b else c = 1",
    "x = a if b",
    "raise from y",
    "x = 1;; y",
    ";",
    "if x: if y: pass",
    "a <> b",
    "`a`",
    "if x:\npass",
    "if x:\n  a\n b",
    " x = 1",
    "x = 1\n  y = 2",
    "x = (",
    "x = )",
    "x = (]",
    "'abc",
    "'''abc",
    "x = 1 \\ ",
    "x = 1 \\",
    "x = '\\N{no such name}'",
    "x = '\\x4'",
    "x = '\\u12'",
    "x = '\\U0011FFFF'",
    "x = b'\xC3\xA9'",
    "x = 'a' b'b'",
    "x = t'a' 'b'",
    "x = f'{}'",
    "x = f'{x!z}'",
    "x = f'{x! r}'",
    "x = f'{lambda x: 1}'",
    "x = f'{x'",
    "try: pass\nexcept* A: pass\nexcept B: pass",
    "try: pass\nexcept*: pass",
    "try: pass\nexcept A, B as e: pass",
    "try: pass\nexcept A, as e: pass",
    "try: pass",
    "try: pass\nelse: pass",
    "match x:\n case 1+2: pass",
    "match x:\n case 1j+2j: pass",
    "match x:\n case {**rest, 'a': 1}: pass",
    "match x:\n case {a: 1}: pass",
    "match x:\n case a(b=1, c): pass",
    "match x:\n case a as _: pass",
    "match x:\n case (*a): pass",
    "match x:\n case *a: pass",
    "match x:\n case a + b: pass",
    "match x:\n  x = 1",
    "type X[] = int",
    "type X[*Ts: int] = int",
    "def f[]() : pass",
    "elif x: pass",
    "else: pass",
    "except: pass",
    "@dec\nx = 1",
    "async x = 1",
    "await await x",
    "x = 1 ! 2",
    "x = a.1",
    "f(,)",
    "x[]",
    "{1: 2, 3}",
    "{1, 2: 3}",
    "{*a: 1}",
    "{1: *a}",
};

// On a failure the message prints the source with the parser's message and byte offset, so a wrong
// rejection can be found without a debugger.
TEST(Parser, AcceptsValidPython) {
  for (const char* source : kValid) {
    Parsed p;
    parse(source, &p);
    EXPECT_TRUE(p.ok) << source << "\n  -> " << p.error.message << " at " << p.error.offset;
  }
}

// Any error must carry a message and an offset no past the end of the source; an offset equal to
// the size is allowed, as for "x = (" where the error is at end of input.
TEST(Parser, RejectsInvalidPython) {
  for (const char* source : kInvalid) {
    Parsed p;
    parse(source, &p);
    EXPECT_FALSE(p.ok) << source;
    if (!p.ok) {
      EXPECT_FALSE(p.error.message.empty()) << source;
      EXPECT_LE(p.error.offset, std::string_view(source).size()) << source;
    }
  }
}

// `source` with every line indented under a function header: the whole
// text becomes a body that readers of module-level statements never visit.
std::string as_function_body(std::string_view source) {
  // The leading "pass" line fixes the body's indentation at four spaces. Example: "a\nb" becomes
  // "def f():\n    pass\n    a\n    b\n".
  std::string out = "def f():\n    pass\n";
  size_t start = 0;
  // The test is <= rather than <, so the text after the last newline is still emitted. An empty
  // source, or one ending in '\n', thus adds a final line holding only the four spaces.
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    out += "    ";
    out.append(source.substr(start, end - start));
    out += '\n';
    // When no newline is found, end equals the size, so start moves one past it and the loop
    // stops.
    start = end + 1;
  }
  return out;
}

// Parsing statement by statement, with or without the bodies, gives the
// verdict and error of a whole parse, and the same module-level statements.
TEST(Parser, StatementByStatementParsingKeepsTheVerdict) {
  // Every entry of both tables is tried twice, once as written and once as a function body, so
  // errors inside skipped bodies must still surface.
  std::vector<std::string> sources;
  for (const char* const* list : {kValid, kInvalid}) {
    // The loop variable is a plain pointer that has lost the array's length, so the count is
    // picked by comparing it with the table's address.
    size_t count = list == kValid ? std::size(kValid) : std::size(kInvalid);
    for (size_t k = 0; k < count; ++k) {
      sources.push_back(list[k]);
      sources.push_back(as_function_body(list[k]));
    }
  }
  // A finally block that is dropped still counts as present.
  sources.push_back("try:\n    pass\nfinally:\n    x = 1\n");
  // A try with a finally, nested in a class body.
  sources.push_back("class C:\n    try:\n        pass\n    finally:\n        pass\n");
  // A try with neither except nor finally inside a class body must be rejected even when bodies
  // are not kept.
  sources.push_back("class C:\n    try:\n        pass\n");
  // With tokens read a run of lines at a time, an error of the tokenizer
  // later in the text still wins over an earlier error of the parser, also
  // when the parser meets it while trying a form it may take back.
  sources.push_back("def (:\n    pass\nx = 'open\n");
  // The parser's error sits at ")" on the first line. The tab-indented third line is the later
  // error that must win.
  sources.push_back("x = )\ny = 1\n\tz = 2\n");
  sources.push_back("with (a,\n      b) as c:\n    pass\n");
  sources.push_back("with (a,\n      'open\n");
  sources.push_back("match x:\n    case 1:\n        pass\nmatch (y):\n  'open\n");
  // Long enough that consumed tokens are dropped while parsing.
  std::string long_body = "def f():\n";
  // 3000 body lines.
  for (int k = 0; k < 3000; ++k) long_body += "    x = g(a, b)\n";
  sources.push_back(long_body);
  // An unclosed parenthesis at the very end of the long body.
  sources.push_back(long_body + "    y = (\n");
  // A dedent to two spaces that matches no enclosing indentation level.
  sources.push_back(long_body + "  y = 1\n");
  // Errors with more lines between them than the tokens read ahead: the
  // parser's early error stands alone, the tokenizer's later one wins.
  std::string long_tail;
  for (int k = 0; k < 3000; ++k) long_tail += "x = g(a, b)\n";
  // Only the early parser error is present.
  sources.push_back("x = )\n" + long_tail);
  // An unterminated string far after the early parser error.
  sources.push_back("x = )\n" + long_tail + "y = 'open\n");
  // A stray tab indent far after a parser error that is itself far into the text.
  sources.push_back(long_tail + "x = )\n" + long_tail + "\tz = 2\n");
  // Lines long enough to come in parts, the parse going on inside them.
  std::string long_line = "x = [";
  // Each unit is 16 characters, so the line is about 48,000 characters long.
  for (int k = 0; k < 3000; ++k) long_line += "f(a, b.c)[1:2], ";
  sources.push_back(long_line + "]\n");
  sources.push_back(long_line + "]\ny = (\n");
  sources.push_back(long_line + "1 +]\n");
  sources.push_back(long_line + "'open]\n");
  // substr(4) drops "x = " to keep the opening bracket for the subject; substr(5) drops "x = ["
  // because the case pattern supplies its own bracket.
  sources.push_back("match " + long_line.substr(4) + "]:\n    case [" + long_line.substr(5) +
                    "]:\n        pass\n");
  sources.push_back("with (" + long_line.substr(4) + "]) as y:\n    pass\n");
  // The verdict and error must be identical in all four modes, including those that drop bodies or
  // expressions and the one that also passes a line_part of 1.
  const StatementOptions modes[] = {
      {.keep_bodies = true},
      {.keep_bodies = false},
      {.keep_bodies = false, .keep_expressions = false},
      {.keep_bodies = true, .keep_expressions = false, .line_part = 1},
  };
  for (const std::string& source : sources) {
    Parsed whole;
    parse(source, &whole);
    for (const StatementOptions& mode : modes) {
      Arena arena;
      std::vector<Token> tokens;
      std::vector<StmtKind> kinds;
      std::vector<uint32_t> offsets;
      // The callback sees only module-level statements, in order; their kinds and offsets are
      // compared with the whole parse below.
      Status<SyntaxError> parsed =
          parse_statements(source, &arena, &tokens, mode, [&](const Stmt* s) {
            kinds.push_back(s->kind);
            offsets.push_back(s->offset);
          });
      // An ASSERT failure here ends the whole test, because a wrong verdict makes the later
      // comparisons meaningless.
      ASSERT_EQ(parsed.ok(), whole.ok) << source << " keep_bodies=" << mode.keep_bodies
                                       << " keep_expressions=" << mode.keep_expressions;
      if (!parsed.ok()) {
        EXPECT_EQ(parsed.error().message, whole.error.message) << source;
        EXPECT_EQ(parsed.error().offset, whole.error.offset) << source;
        // On an error no statements are compared; the next mode is tried instead.
        continue;
      }
      // Only kind and offset are compared, since some modes drop bodies or expressions that the
      // whole parse keeps.
      ASSERT_EQ(kinds.size(), whole.module.body.size()) << source;
      for (size_t k = 0; k < kinds.size(); ++k) {
        EXPECT_EQ(kinds[k], whole.module.body[k]->kind) << source;
        EXPECT_EQ(offsets[k], whole.module.body[k]->offset) << source;
      }
    }
  }
}

// Memory is rewound statement by statement: a module of many statements
// needs the arena of one, and a reused arena serves a huge tree then small
// ones, keeping its blocks only up to its bound.
TEST(Parser, ArenaHoldsOneStatementAtATime) {
  // 20,000 identical statements. A per-statement arena must end no larger than one statement
  // needs, however many came before.
  std::string many;
  for (int k = 0; k < 20000; ++k)
    many += "x = [a + b * c for a in range(10) if a] + f(1, 2, key=3)\n";
  Arena arena;
  std::vector<Token> tokens;
  size_t seen = 0;
  const StatementOptions no_bodies{.keep_bodies = false};
  ASSERT_TRUE(
      parse_statements(many, &arena, &tokens, no_bodies, [&](const Stmt*) { ++seen; }).ok());
  EXPECT_EQ(seen, 20000u);
  // capacity() is read after all statements, so a bound of 1 MiB shows that memory did not
  // accumulate across the 20,000.
  size_t one_statement = arena.capacity();
  EXPECT_LE(one_statement, 1u << 20);

  // One expression of about 25 MB of tree, then small files on the same arena.
  std::string huge = "x = [";
  // 200,000 units of 9 characters give a single statement of about 1.8 MB of source.
  for (int k = 0; k < 200000; ++k) huge += "f(a, b), ";
  huge += "]\n";
  ASSERT_TRUE(parse_statements(huge, &arena, &tokens, no_bodies, [&](const Stmt*) {}).ok());
  // After parsing, the grown blocks are still held; only reset() trims them.
  EXPECT_GT(arena.capacity(), Arena::kKeptBytes);
  arena.reset();
  // reset() must bring capacity back within kKeptBytes even after the huge tree.
  EXPECT_LE(arena.capacity(), Arena::kKeptBytes);
  // Three rounds on the reset arena show that it still parses correctly and trims again each time.
  // The callback maps Import to "i" and any other kind to "f".
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string_view> names;
    ASSERT_TRUE(parse_statements("import a.b\nfrom c import d\n", &arena, &tokens, no_bodies,
                                 [&](const Stmt* s) {
                                   names.push_back(s->kind == StmtKind::Import ? "i" : "f");
                                 })
                    .ok());
    EXPECT_EQ(names, (std::vector<std::string_view>{"i", "f"}));
    arena.reset();
  }
}

// A statement of any length takes bounded memory once the reader keeps no
// expression: the arena of one element of a list or one link of a chain,
// and the tokens of a part of its line. An import comes in parts, its names
// all handed over.
TEST(Parser, LongStatementsTakeBoundedMemory) {
  // The parsed text is head, then kUnits copies of unit, then tail. For example, "import a"
  // followed by 60,000 copies of ", b.c as d" holds 60,001 names.
  struct Case {
    std::string head, unit, tail;
    size_t names = 0;  // names of an import: head's, then one a unit
  };
  const Case cases[] = {
      {"x = 1", "+1", "\n"},
      {"x = [", "(1, 'a', 2.5, None), ", "]\n"},
      {"x = {", "'k': [1, 2.5, 'v'], ", "}\n"},
      {"x = {", "1, ", "}\n"},
      {"x = ", "a, ", "b\n"},
      {"f(", "a, *b, ", "k=1, **c)\n"},
      {"x = a", ".b", "\n"},
      {"x = a", "[i + 1]", "\n"},
      {"x = f", "(1)", "\n"},
      {"x = a", " < a", "\n"},
      {"x = a", " and a or a", "\n"},
      {"x = ''", " 'a'", "\n"},
      {"x = f'", "{a!r:>{w}}", "'\n"},
      {"x = lambda ", "a=1, ", "b=2: 0\n"},
      {"global ", "a, ", "b\n"},
      {"x = [", "[a for a in b if a], ", "]\n"},
      {"del a", ", a[0]", "\n"},
      {"a", " = a", " = 1\n"},
      {"x = a[", "1:2, ", "]\n"},
      {"import a", ", b.c as d", "\n", 1},
      {"from . import (a", ", b as c", ")\n", 1},
  };
  for (const Case& c : cases) {
    std::string text = c.head;
    constexpr size_t kUnits = 60000;
    for (size_t k = 0; k < kUnits; ++k) text += c.unit;
    text += c.tail;
    Arena arena;
    std::vector<Token> tokens;
    size_t names = 0;
    // Sums names over every Import or ImportFrom statement the callback receives, since one long
    // import may arrive as several statements.
    auto count = [&](const Stmt* s) {
      if (s->kind == StmtKind::Import) names += static_cast<const Import*>(s)->names.size();
      if (s->kind == StmtKind::ImportFrom) names += static_cast<const ImportFrom*>(s)->names.size();
    };
    Status<SyntaxError> parsed =
        parse_statements(text, &arena, &tokens, {.keep_expressions = false}, count);
    ASSERT_TRUE(parsed.ok()) << c.unit << ": " << parsed.error().message << " at "
                             << parsed.error().offset;
    // The 256 KiB bound does not depend on kUnits, so it holds only if memory is reused per
    // element or link.
    EXPECT_LE(arena.capacity(), 256u << 10) << c.unit;
    // Token storage is bounded by a multiple of kLinePart, however long the line.
    EXPECT_LE(tokens.capacity(), 4 * kLinePart) << c.unit;
    if (c.names) {
      // Expected count: 1 name from the head plus one per unit, for example 1 + 60000.
      EXPECT_EQ(names, c.names + kUnits) << c.unit;
    }
  }
}

TEST(Parser, DeepNestingIsASyntaxErrorNotACrash) {
  // Each source nests thousands of unary operators, lambdas, powers, conditionals, parentheses or
  // brackets, and each must come back as an error rather than overflow the stack.
  const std::string deep[] = {
      "x = " + std::string(4000, '-') + "1",
      "x = " + std::string(5000, '~') + "1",
      [] {
        std::string s = "x = ";
        for (int i = 0; i < 4000; ++i) s += "not ";
        return s + "1";
      }(),
      [] {
        std::string s = "x = ";
        for (int i = 0; i < 4000; ++i) s += "lambda: ";
        return s + "1";
      }(),
      [] {
        std::string s = "x = 1";
        for (int i = 0; i < 4000; ++i) s += " ** 1";
        return s;
      }(),
      [] {
        std::string s = "x = ";
        for (int i = 0; i < 4000; ++i) s += "a if b else ";
        return s + "c";
      }(),
      "x = " + std::string(1000, '(') + "1" + std::string(1000, ')'),
      "x = " + std::string(1000, '[') + std::string(1000, ']'),
  };
  for (const std::string& source : deep) {
    Parsed p;
    parse(source, &p);
    EXPECT_FALSE(p.ok) << source.substr(0, 20);
  }
  // Nesting as deep as CPython's own parser takes is fine.
  for (const std::string& source :
       {"x = " + std::string(200, '(') + std::string(2500, '-') + "1" + std::string(200, ')'),
        "x = " + std::string(2000, '~') + "1"}) {
    // These sit just under the limit: 200 parentheses around 2500 minus signs, and 2000 tildes,
    // must still parse.
    Parsed p;
    parse(source, &p);
    EXPECT_TRUE(p.ok) << p.error.message;
  }
}

// A lone name or number is taken without the levels of an expression, but
// counts toward the nesting limit as any other operand: at and around the
// limit, it gets the verdict and the error of an attribute in its place.
TEST(Parser, LoneOperandsMeetTheNestingLimitAsOthers) {
  // Where an operand sits: an argument, an element of each display.
  const std::pair<const char*, const char*> places[] = {
      {"f(0, ", ")"}, {"[0, ", "]"}, {"{0, ", "}"}, {"{0: ", "}"}, {"(0, ", ")"}};
  // For each place, the depth in minus signs sweeps 2990 to 3005. At depth 2990 with "f(0, " the
  // reference is "x = " + 2990 minus signs + "f(0, a.b)".
  for (const auto& [open, close] : places) {
    bool passed = false, failed = false;
    for (int depth = 2990; depth <= 3005; ++depth) {
      Parsed reference;
      std::string prefix = "x = " + std::string(depth, '-') + open;
      parse(prefix + "a.b" + close, &reference);
      (reference.ok ? passed : failed) = true;
      for (const char* operand : {"a", "1", "'s'", "None", "..."}) {
        Parsed p;
        parse(prefix + operand + close, &p);
        // A lone operand must match the a.b reference on verdict, message and offset at every
        // depth.
        EXPECT_EQ(p.ok, reference.ok) << depth << " " << open << operand;
        EXPECT_EQ(p.error.message, reference.error.message) << depth << " " << open << operand;
        EXPECT_EQ(p.error.offset, reference.error.offset) << depth << " " << open << operand;
      }
    }
    EXPECT_TRUE(passed && failed) << open;  // the limit lies within the depths tried
  }
}

// Each input is long but shallow: 200,000 additions, 50,000 elif branches, 100,000 calls of a
// function named match on one line, and 100,000 chained call, attribute and subscript links. All
// must parse without recursion growing with their length.
TEST(Parser, LongFlatInputsNeedNoDeepRecursion) {
  std::string chain = "x = 1";
  for (int i = 0; i < 200000; ++i) chain += " + 1";
  std::string elifs = "if a: pass\n";
  for (int i = 0; i < 50000; ++i) elifs += "elif a: pass\n";
  std::string matches;
  for (int i = 0; i < 100000; ++i) matches += "match(x); ";
  std::string calls = "x = f";
  for (int i = 0; i < 100000; ++i) calls += "(1).a[2]";
  for (const std::string* source : {&chain, &elifs, &calls, &matches}) {
    Parsed p;
    parse(*source, &p);
    EXPECT_TRUE(p.ok) << p.error.message;
  }
}

// The value of the expression statement that is the module's only statement.
const Expr* only_expr(const Parsed& p) {
  // EXPECT rather than ASSERT, so the failure is recorded and the caller still gets nullptr to
  // check.
  EXPECT_TRUE(p.ok) << p.error.message;
  // Returns nullptr unless the module is exactly one expression statement.
  if (!p.ok || p.module.body.size() != 1 || p.module.body[0]->kind != StmtKind::Expr)
    return nullptr;
  return static_cast<const ValueStmt*>(p.module.body[0])->value;
}

struct ValueCase {
  const char* source;
  const char* value;
};

TEST(Parser, StringConstantsCarryTheirDecodedValue) {
  // Adjacent literals are joined. Escapes decode to UTF-8, an unknown escape such as \q is kept
  // with its backslash, and a backslash-newline is removed. CR LF or a lone CR inside a
  // triple-quoted string becomes \n, and raw prefixes keep backslashes.
  const ValueCase cases[] = {
      {"'plain'", "plain"},
      {"'a' \"b\" '''c''' r'\\d'", "abc\\d"},
      {"'\\n\\t\\\\\\'\\x41\\u00e9\\U0001F600\\101\\q'",
       "\n\t\\'A\xC3\xA9\xF0\x9F\x98\x80"
       "A\\q"},
      {"'\\N{BULLET}\\N{latin small letter e with acute}'", "\xE2\x80\xA2\xC3\xA9"},
      {"'a\\\nb'", "ab"},
      {"'''a\r\nb\rc'''", "a\nb\nc"},
      {"u'x'", "x"},
      {"R'\\n'", "\\n"},
  };
  for (const ValueCase& c : cases) {
    Parsed p;
    parse(c.source, &p);
    const Expr* e = only_expr(p);
    ASSERT_NE(e, nullptr) << c.source;
    ASSERT_EQ(e->kind, ExprKind::Constant) << c.source;
    auto* k = static_cast<const Constant*>(e);
    EXPECT_EQ(k->ckind, ConstKind::Str) << c.source;
    EXPECT_EQ(k->value, c.value) << c.source;
  }
}

TEST(Parser, TellsBytesAndFStringsFromStrings) {
  Parsed bytes;
  // Adjacent b and B literals must join into one Bytes constant, not a string.
  parse("b'a.b.c' B'd'", &bytes);
  const Expr* e = only_expr(bytes);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->kind, ExprKind::Constant);
  EXPECT_EQ(static_cast<const Constant*>(e)->ckind, ConstKind::Bytes);

  // Expected parts: adjacent constant text merges, so "'a.b' f'x..." renders as C'a.bx'. An empty
  // f'' renders as the empty string.
  struct {
    const char* source;
    const char* parts;  // C'text' for a literal part, F(conversion, spec parts) for a field
  } cases[] = {
      {"'a.b' f'x{y!r:>{w}}z{v}' 'c'", "C'a.bx' F(r,C'>' F(-)) C'z' F(-) C'c'"},
      {"f'{{a}}\\N{BULLET}{b}'", "C'{a}\xE2\x80\xA2' F(-)"},
      {"f'\\N{BULLET}'", "C'\xE2\x80\xA2'"},
      {"f''", ""},
      {"f'{x = }' f'{y=:3}' f'{z=!s}'", "C'x = ' F(r) C'y=' F(-,C'3') C'z=' F(s)"},
      {"rf'\\{x}'", "C'\\' F(-)"},
  };
  // Renders recursively. A Constant becomes C'text' and a FormattedValue becomes F(conversion,
  // spec). Any other node is treated as a SequenceExpr, covering the JoinedStr and its format
  // spec, and its parts are joined by spaces.
  std::function<void(const Expr*, std::string*)> render = [&](const Expr* node, std::string* out) {
    if (node->kind == ExprKind::Constant) {
      out->append("C'").append(static_cast<const Constant*>(node)->value).append("'");
    } else if (node->kind == ExprKind::FormattedValue) {
      auto* fv = static_cast<const FormattedValue*>(node);
      out->append("F(");
      // A conversion of zero means none and is shown as '-'. The cases show that f'{x = }' gets r
      // when it has no spec, while f'{y=:3}' keeps none.
      out->push_back(fv->conversion ? fv->conversion : '-');
      if (fv->format_spec) {
        out->push_back(',');
        render(fv->format_spec, out);
      }
      out->push_back(')');
    } else {
      bool first = true;
      for (const Expr* part : static_cast<const SequenceExpr*>(node)->elts) {
        if (!first) out->push_back(' ');
        first = false;
        render(part, out);
      }
    }
  };
  for (const auto& c : cases) {
    Parsed f;
    parse(c.source, &f);
    const Expr* joined = only_expr(f);
    ASSERT_NE(joined, nullptr) << c.source;
    ASSERT_EQ(joined->kind, ExprKind::JoinedStr) << c.source;
    std::string parts;
    render(joined, &parts);
    EXPECT_EQ(parts, c.parts) << c.source;
  }
}

TEST(Parser, NodesCarryTheOffsetOfTheirFirstCharacter) {
  Parsed p;
  // Offsets: "if" starts at 6, after "x = 1\n". "import" is at 16, being 12 plus four spaces. The
  // decorator line starts at 35 and "def" at 40. The '(' after return is at 56, and "'x'" follows
  // two spaces at 59.
  parse("x = 1\nif a:\n    import b . c  as d\n@dec\ndef f(): return (  'x')\n", &p);
  ASSERT_TRUE(p.ok) << p.error.message;
  ASSERT_EQ(p.module.body.size(), 3u);
  EXPECT_EQ(p.module.body[0]->offset, 0u);
  EXPECT_EQ(p.module.body[1]->offset, 6u);
  auto* if_stmt = static_cast<const CondStmt*>(p.module.body[1]);
  ASSERT_EQ(if_stmt->body.size(), 1u);
  EXPECT_EQ(if_stmt->body[0]->offset, 16u);
  auto* imp = static_cast<const Import*>(if_stmt->body[0]);
  ASSERT_EQ(imp->names.size(), 1u);
  EXPECT_EQ(imp->names[0].name, "b.c");  // dotted names come whole
  EXPECT_EQ(imp->names[0].asname, "d");
  auto* def = static_cast<const FunctionDef*>(p.module.body[2]);
  EXPECT_EQ(def->offset, 40u);  // the def keyword, not the decorator
  auto* ret = static_cast<const ValueStmt*>(def->body[0]);
  EXPECT_EQ(ret->value->offset, 59u);  // inside the parentheses
}

// Positional and keyword sub-patterns share one stack while parsed; a
// nested class pattern among them must not mix them up.
TEST(Parser, ClassPatternsKeepPositionalAndKeywordPatternsApart) {
  // Positional patterns 1 and [y] come before the keywords a and c. The keyword a holds its own
  // class pattern with one positional and one keyword pattern, which must not leak into the outer
  // lists.
  Parsed p;
  parse("match x:\n    case C(1, [y], a=D(2, b=3), c='s'):\n        pass\n", &p);
  ASSERT_TRUE(p.ok) << p.error.message;
  auto* match = static_cast<const Match*>(p.module.body[0]);
  ASSERT_EQ(match->cases.size(), 1u);
  ASSERT_EQ(match->cases[0].pattern->kind, PatternKind::MatchClass);
  auto* c = static_cast<const MatchClass*>(match->cases[0].pattern);
  ASSERT_EQ(c->patterns.size(), 2u);
  EXPECT_EQ(c->patterns[0]->kind, PatternKind::MatchValue);
  EXPECT_EQ(c->patterns[1]->kind, PatternKind::MatchSequence);
  ASSERT_EQ(c->kwd_attrs.size(), 2u);
  EXPECT_EQ(c->kwd_attrs[0], "a");
  EXPECT_EQ(c->kwd_attrs[1], "c");
  ASSERT_EQ(c->kwd_patterns.size(), 2u);
  EXPECT_EQ(c->kwd_patterns[1]->kind, PatternKind::MatchValue);
  // Index 0 of the keyword patterns is a's class pattern D(2, b=3).
  ASSERT_EQ(c->kwd_patterns[0]->kind, PatternKind::MatchClass);
  auto* d = static_cast<const MatchClass*>(c->kwd_patterns[0]);
  ASSERT_EQ(d->patterns.size(), 1u);
  ASSERT_EQ(d->kwd_attrs.size(), 1u);
  EXPECT_EQ(d->kwd_attrs[0], "b");
  EXPECT_EQ(d->kwd_patterns.size(), 1u);
}

TEST(Parser, NormalisesIdentifiersAsPython) {
  Parsed p;
  // NFKC turns the fullwidth letters into ASCII and the ligature into "fi", so the dotted name
  // must read "mod.file".
  parse("import \xEF\xBD\x8D\xEF\xBD\x8F\xEF\xBD\x84.\xEF\xAC\x81le",
        &p);  // fullwidth "mod", U+FB01 ligature
  ASSERT_TRUE(p.ok) << p.error.message;
  auto* imp = static_cast<const Import*>(p.module.body[0]);
  EXPECT_EQ(imp->names[0].name, "mod.file");
}

}  // namespace
}  // namespace gyx::py
