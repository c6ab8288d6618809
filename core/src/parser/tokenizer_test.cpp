#include "parser/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gyx::py {
namespace {

// Renders tokens compactly: names, numbers and strings by their text,
// structure tokens by a symbol, operators by their text.
std::string render(std::string_view text, const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case Tok::Newline:
        out += "NL";
        break;
      case Tok::Indent:
        out += "IN";
        break;
      case Tok::Dedent:
        out += "DE";
        break;
      case Tok::EndMarker:
        out += "END";
        break;
      case Tok::FStringStart:
        out += "FS(" + std::string(text.substr(t.start, t.end - t.start)) + ")";
        break;
      case Tok::FStringMiddle:
        out += "FM(" + std::string(text.substr(t.start, t.end - t.start)) + ")";
        break;
      case Tok::FStringEnd:
        out += "FE";
        break;
      default:
        out += std::string(text.substr(t.start, t.end - t.start));
    }
  }
  return out;
}

struct TokCase {
  const char* source;
  const char* tokens;
};

TEST(Tokenizer, ProducesTheTokensCPythonDoes) {
  const TokCase cases[] = {
      {"", "END"},
      {"# only a comment", "END"},
      {"x = 1", "x = 1 NL END"},  // last line without newline
      {"x\n", "x NL END"},
      {"\xEF\xBB\xBFx\n", "x NL END"},  // byte-order mark
      {"x\r\ny\rz\n", "x NL y NL z NL END"},
      {"if a:\n    b\n\n  # c\n    c\nd\n", "if a : NL IN b NL c NL DE d NL END"},
      {"if a:\n  if b:\n    c\n", "if a : NL IN if b : NL IN c NL DE DE END"},
      {"\tif a:\n\t\tb\n", "IN if a : NL IN b NL DE DE END"},
      {"if a:\n\tb\n\tc\n", "if a : NL IN b NL c NL DE END"},
      {"if a:\n \fb\n", "if a : NL b NL END"},  // form feed resets the column
      // Comments longer than the sixteen bytes scanned at a time, ended by
      // each kind of line end and by the end of the text.
      {"x = 1  # a comment longer than sixteen bytes\ry\n", "x = 1 NL y NL END"},
      {"if a:\n    # a comment longer than sixteen bytes\r\n    b  # and another to the end",
       "if a : NL IN b NL DE END"},
      // Indentation runs longer than the sixteen bytes scanned at a time.
      {"if a:\n                 b\n                 \tc\n                 d\n",
       "if a : NL IN b NL IN c NL DE d NL DE END"},
      {"if a:\n                                 b\n", "if a : NL IN b NL DE END"},
      {"x = (1,\n  2)\n", "x = ( 1 , 2 ) NL END"},
      {"x = [\n\n# c\n]\n", "x = [ ] NL END"},
      {"x = 1 + \\\n  2\n", "x = 1 + 2 NL END"},
      {"if a:\n    b\n  \\\n  # c\n    d\n", "if a : NL IN b NL d NL DE END"},
      {"a.b...c", "a . b ... c NL END"},
      {"a->b:=c**=d//=e>>=f<<=g!=h@=i", "a -> b := c **= d //= e >>= f <<= g != h @= i NL END"},
      {"1 1_000 0x_1F 0o17 0b1 1. .5 1e5 1E+5 1.5j 0 00 0_0 09.5 0e0 1jif",
       "1 1_000 0x_1F 0o17 0b1 1. .5 1e5 1E+5 1.5j 0 00 0_0 09.5 0e0 1j if NL END"},
      {"1if x else 2", "1 if x else 2 NL END"},
      {"1..real", "1. . real NL END"},
      {"1else", "1 else NL END"},
      {"r'a' b\"b\" Rb'c' bR'd' u'e' U\"f\"", "r'a' b\"b\" Rb'c' bR'd' u'e' U\"f\" NL END"},
      {"ur'x'", "ur 'x' NL END"},  // not a prefix: a name, then a string
      {"'''a\n'b''\n'''", "'''a\n'b''\n''' NL END"},
      {"'a\\'b'", "'a\\'b' NL END"},
      {"r'a\\'b'", "r'a\\'b' NL END"},
      {"'a\\\nb'", "'a\\\nb' NL END"},
      {"f'a{b}c'", "FS(f') FM(a) { b } FM(c) FE NL END"},
      {"f'{{x}}'", "FS(f') FM({{x}}) FE NL END"},
      {"f'{x!r:>{w}.{p}}'", "FS(f') { x ! r : FM(>) { w } FM(.) { p } } FE NL END"},
      {"f'{a!=b}'", "FS(f') { a != b } FE NL END"},
      {"f'{x:=5}'", "FS(f') { x : FM(=5) } FE NL END"},
      {"f'{x = }'", "FS(f') { x = } FE NL END"},
      {"f'{d[\"k\"]}'", "FS(f') { d [ \"k\" ] } FE NL END"},
      {"f'{f'{x}'}'", "FS(f') { FS(f') { x } FE } FE NL END"},  // the same quote nested
      {"f'{ {1: 2}[1] }'", "FS(f') { { 1 : 2 } [ 1 ] } FE NL END"},
      {"f'''a\n{b\n}'''", "FS(f''') FM(a\n) { b } FE NL END"},
      {"f'\\N{BULLET}{x}'", "FS(f') FM(\\N{BULLET}) { x } FE NL END"},
      {"rf'\\N{x}'", "FS(rf') FM(\\N) { x } FE NL END"},
      {"t'{x}'", "FS(t') { x } FE NL END"},
      {"\xC3\xA9t\xC3\xA9 = 1", "\xC3\xA9t\xC3\xA9 = 1 NL END"},
  };
  for (const TokCase& c : cases) {
    std::vector<Token> tokens;
    Status<SyntaxError> made = tokenize(c.source, &tokens);
    ASSERT_TRUE(made.ok()) << c.source << ": " << made.error().message;
    EXPECT_EQ(render(c.source, tokens), c.tokens) << c.source;
  }
}

// Names are scanned many bytes at a time, from the blank before them when
// there is one: every length around the width of a scan, ended by every
// ASCII byte, ends where a byte-wise scan would.
TEST(Tokenizer, NamesEndAtTheFirstByteThatIsNoIdentifierCharacter) {
  const std::string chars = "aZ_9zA0";
  for (std::string before : {"", "x ", "x  "}) {
    // The name is the first token after `before`.
    const size_t first = before.empty() ? 0 : 1;
    const uint32_t offset = static_cast<uint32_t>(before.size());
    for (size_t length : {1, 2, 3, 4, 5, 7, 8, 14, 15, 16, 17, 31, 32, 33, 47, 48, 49}) {
      std::string name;
      for (size_t i = 0; i < length; ++i) name += chars[i % chars.size()];
      for (int b = 1; b < 0x80; ++b) {
        std::string text = before + name + static_cast<char>(b) + " x\n";
        std::vector<Token> tokens;
        bool ident = std::isalnum(b) || b == '_';
        if (!tokenize(text, &tokens).ok()) {
          EXPECT_FALSE(ident) << text;
          continue;
        }
        ASSERT_GT(tokens.size(), first);
        // ("a" and one more letter may be a keyword.)
        if (!ident) {
          EXPECT_EQ(tokens[first].kind, Tok::Name) << text;
        }
        EXPECT_EQ(tokens[first].start, offset) << text;
        EXPECT_EQ(tokens[first].end, offset + length + (ident ? 1 : 0)) << text;
      }
      // A non-ASCII letter continues the name after the ASCII run.
      std::string text = before + name + "\xC3\xA9" + name + " x\n";
      std::vector<Token> tokens;
      ASSERT_TRUE(tokenize(text, &tokens).ok()) << text;
      EXPECT_EQ(tokens[first].end, offset + 2 * length + 2) << text;
      EXPECT_EQ(tokens[first].flags, kNameNonAscii) << text;
    }
  }
}

// Keywords are found by a hash of a name's first eight bytes cut to its
// length: each keyword is its own token, and a name one byte longer or
// shorter, or differing in case, is a name.
TEST(Tokenizer, KeywordsAndOnlyKeywordsAreKeywordTokens) {
  const char* const keywords[] = {
      "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
      "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
      "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
      "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};
  std::vector<Tok> kinds;
  for (std::string keyword : keywords) {
    std::vector<Token> tokens;
    ASSERT_TRUE(tokenize(keyword, &tokens).ok()) << keyword;
    EXPECT_NE(tokens[0].kind, Tok::Name) << keyword;
    kinds.push_back(tokens[0].kind);
    std::string upper = keyword;
    upper[0] = static_cast<char>(upper[0] ^ 0x20);
    for (std::string name : {keyword + "s", keyword + "_", "_" + keyword,
                             keyword.substr(0, keyword.size() - 1), upper}) {
      std::string text = name + " x";
      ASSERT_TRUE(tokenize(text, &tokens).ok()) << text;
      EXPECT_EQ(tokens[0].kind, Tok::Name) << text;
    }
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(std::unique(kinds.begin(), kinds.end()), kinds.end()) << "two keywords, one kind";
}

// The main loop reads a line through a window of bytes it moves now and
// then: names and numbers at every offset from the line's start (after a
// name and one-byte tokens, and after one or two blanks) come out whole.
TEST(Tokenizer, NamesAndNumbersComeOutWholeAtEveryOffset) {
  const TokCase cases[] = {
      {"1", "1"},
      {"12", "12"},
      {"0", "0"},
      {"00", "00"},
      {"1_000", "1_000"},
      {"1e5", "1e5"},
      {"1.5j", "1.5j"},
      {"1.", "1."},
      {"0x1F", "0x1F"},
      {"1if", "1"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"name", "name"},
      {"for", "for"},
      {"a_long_name_that_runs_past_sixteen_bytes_and_more",
       "a_long_name_that_runs_past_sixteen_bytes_and_more"},
  };
  for (const TokCase& c : cases) {
    for (const char* gap : {"", " ", "  "}) {
      for (size_t offset = 0; offset < 80; ++offset) {
        std::string text = "x,";
        text.append(offset, ',');
        text.append(gap).append(c.source).append("\n");
        std::vector<Token> tokens;
        Status<SyntaxError> made = tokenize(text, &tokens);
        ASSERT_TRUE(made.ok()) << text << ": " << made.error().message;
        ASSERT_GT(tokens.size(), offset + 2) << text;
        const Token& t = tokens[offset + 2];
        EXPECT_EQ(text.substr(t.start, t.end - t.start), c.tokens) << text;
      }
    }
  }
}

struct ErrorCase {
  const char* source;
  const char* message;
  uint32_t offset;
};

// A stream hands out exactly tokenize's tokens, by runs of whole logical
// lines per call: each batch but the last ends with a NEWLINE, and
// brackets, continuations and triple-quoted strings keep their line whole.
TEST(Tokenizer, StreamGivesTheSameTokensByWholeLines) {
  const char* const sources[] = {
      "",
      "x = 1",
      "if a:\n    b\n\n  # c\n    c\nd\n",
      "x = (1,\n  2)\ny = [\n\n# c\n]\n",
      "x = 1 + \\\n  2\n",
      "s = '''a\nb'''\nf'''{\nx\n}'''\n",
      "class C:\n  def f(self):\n    return 1\n\n\nz = 2\n",
  };
  // Several calls' worth of tokens, with bracketed lines, f-strings and
  // indentation wherever a call's run of lines happens to end.
  std::string long_source;
  for (int k = 0; k < 400; ++k) long_source += "x = (a,\n     b)\nif c:\n    d = f'{e}'\n";
  std::vector<std::string> all(std::begin(sources), std::end(sources));
  all.push_back(long_source);
  for (const std::string& text : all) {
    const char* source = text.c_str();
    std::vector<Token> whole;
    ASSERT_TRUE(tokenize(source, &whole).ok()) << source;
    std::vector<Token> streamed;
    TokenStream stream(source, &streamed);
    size_t begin = 0;
    bool more = true;
    size_t calls = 0;
    while (more) {
      Result<bool, SyntaxError> lines = stream.next_lines();
      ASSERT_TRUE(lines.ok()) << source;
      more = *lines;
      ++calls;
      ASSERT_GT(streamed.size(), begin) << source;
      if (more) {
        EXPECT_EQ(streamed.back().kind, Tok::Newline) << source;
      }
      begin = streamed.size();
    }
    Result<bool, SyntaxError> after_end = stream.next_lines();
    ASSERT_TRUE(after_end.ok());
    EXPECT_FALSE(*after_end);
    if (whole.size() > 3000) {
      EXPECT_GT(calls, 2u) << "one call made every token";
    }
    EXPECT_EQ(render(source, streamed), render(source, whole)) << source;
    EXPECT_EQ(streamed.back().kind, Tok::EndMarker);
  }
}

TEST(Tokenizer, RejectsWhatCPythonsTokenizerRejects) {
  const ErrorCase cases[] = {
      {"if a:\n    b\n  c\n", "unindent does not match any outer indentation level", 14},
      {"if a:\n        b\n\tc\n", "inconsistent use of tabs and spaces in indentation", 17},
      {"x = (1,\n", "'(' was never closed", 4},
      {"x = )", "unmatched ')'", 4},
      {"x = (]", "closing parenthesis ']' does not match opening parenthesis '('", 5},
      {"'abc\n'", "unterminated string literal", 0},
      {"x = '''abc", "unterminated triple-quoted string literal", 4},
      {"f'{x'", "f-string: expecting '}'", 4},
      {"f'{x", "unterminated f-string literal", 0},
      {"if a:\n\tb\n        c\n", "inconsistent use of tabs and spaces in indentation", 17},
      {"f'a}'", "f-string: single '}' is not allowed", 3},
      {"f'{x:{y:{z:{w}}}}'", "f-string: expressions nested too deeply", 11},
      {"x = 1 \\ y", "unexpected character after line continuation character", 6},
      {"x = \\", "unexpected EOF while parsing", 4},
      {"1__0", "invalid decimal literal", 1},
      {"1_", "invalid decimal literal", 1},
      {"0777", "leading zeros in decimal integer literals are not permitted", 0},
      {"0_7", "leading zeros in decimal integer literals are not permitted", 0},
      {"1.__class__", "invalid decimal literal", 2},
      {"1e", "invalid decimal literal", 1},
      {"1e+", "invalid decimal literal", 3},
      {"1abc", "invalid decimal literal", 1},
      {"0x", "invalid hexadecimal literal", 2},
      {"0b102", "invalid digit '2' in binary literal", 4},
      {"0o8", "invalid digit '8' in octal literal", 2},
      {"0b1_", "invalid binary literal", 4},
      {"a\xE2\x82\xAC = 1", "invalid character '\xE2\x82\xAC' (U+20AC)", 1},
      {"a $ b", "invalid character '$' (U+0024)", 2},
      {"a ? b", "invalid character '?' (U+003F)", 2},
  };
  for (const ErrorCase& c : cases) {
    std::vector<Token> tokens;
    Status<SyntaxError> made = tokenize(c.source, &tokens);
    ASSERT_FALSE(made.ok()) << c.source;
    EXPECT_EQ(made.error().message, c.message) << c.source;
    EXPECT_EQ(made.error().offset, c.offset) << c.source;
  }
}

// The tokens of `text`, or its error as "error: {message} @{offset}".
std::string outcome(std::string_view text) {
  std::vector<Token> tokens;
  if (Status<SyntaxError> made = tokenize(text, &tokens); !made.ok())
    return "error: " + made.error().message + " @" + std::to_string(made.error().offset);
  return render(text, tokens);
}

// The tokenizer reads ahead of its position without testing for the end, in
// null padding after the text. A text that ends where a token needs that
// look-ahead must come out as if nothing followed it, whatever the bytes
// after it in memory: padded in place or copied, with or without a final
// newline.
TEST(Tokenizer, TextsEndingInsideALookAheadSeeNothingAfterTheirEnd) {
  const TokCase cases[] = {
      {"x = 1", "x = 1 NL END"},
      {"x = 1.", "x = 1. NL END"},
      {"x = 1e", "error: invalid decimal literal @5"},
      {"x = 1e-", "error: invalid decimal literal @7"},
      {"x = 0x", "error: invalid hexadecimal literal @6"},
      {"x = 1_", "error: invalid decimal literal @5"},
      {"x = 1i", "error: invalid decimal literal @5"},
      {"x = 1a", "error: invalid decimal literal @5"},
      {"a **", "a ** NL END"},
      {"a ..", "a . . NL END"},
      {"a -", "a - NL END"},
      {"a !", "error: invalid character '!' (U+0021) @2"},
      {"x = rb", "x = rb NL END"},
      {"x = f", "x = f NL END"},
      {"x = b'", "error: unterminated string literal @4"},
      {"x = 'a\\", "error: unterminated string literal @4"},
      {"x = '''a''", "error: unterminated triple-quoted string literal @4"},
      {"x = f'{", "error: unterminated f-string literal @4"},
      {"x = f'\\N{", "error: unterminated f-string literal @4"},
      {"x = \\", "error: unexpected EOF while parsing @4"},
      {"if x:\n  \\", "error: unexpected EOF while parsing @8"},
      {"x = \xC3\xA9", "x = \xC3\xA9 NL END"},
  };
  const std::string after = "9_e+x'\"=*.{N}\\\n";
  for (const TokCase& c : cases) {
    for (std::string text : {std::string(c.source), std::string(c.source) + "\n"}) {
      std::string expected = outcome(text);
      if (text == c.source) {
        EXPECT_EQ(expected, c.tokens) << text;
      }
      std::string followed = text + after;
      EXPECT_EQ(outcome(std::string_view(followed.data(), text.size())), expected) << text;
      if (expected.starts_with("error")) continue;
      std::string padded = text + std::string(kTextPadding, '\0');
      std::vector<Token> tokens;
      TokenStream stream(std::string_view(padded.data(), text.size()), &tokens, /*padded=*/true);
      for (;;) {
        Result<bool, SyntaxError> more = stream.next_lines();
        ASSERT_TRUE(more.ok()) << text;
        if (!*more) break;
      }
      EXPECT_EQ(render(text, tokens), expected) << text;
    }
  }
}

TEST(Tokenizer, RejectsNullBytesAnywhere) {
  for (std::string source : {std::string("x = 'a\0'\n", 9), std::string("x = 1  # a\0\n", 13)}) {
    std::vector<Token> tokens;
    Status<SyntaxError> made = tokenize(source, &tokens);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().message, "source code cannot contain null bytes");
    EXPECT_EQ(made.error().offset, source.find('\0'));
  }
}

TEST(Tokenizer, LimitsBracketFStringAndIndentDepth) {
  auto nested_fstrings = [](int n) {
    std::string s = "1";
    for (int i = 0; i < n; ++i) s = "f'{" + s + "}'";
    return s;
  };
  std::string deep;
  for (size_t i = 0; i < 99; ++i) deep += std::string(i, ' ') + "if x:\n";
  // The deepest text each limit allows, and one level more.
  const struct {
    std::string deepest, deeper;
    const char* message;
  } cases[] = {
      {std::string(200, '(') + std::string(200, ')'), std::string(201, '(') + std::string(201, ')'),
       "too many nested parentheses"},
      {nested_fstrings(149), nested_fstrings(150), "too many nested f-strings"},
      {deep + std::string(99, ' ') + "pass\n",
       deep + std::string(99, ' ') + "if x:\n" + std::string(100, ' ') + "pass\n",
       "too many levels of indentation"},
  };
  for (const auto& c : cases) {
    std::vector<Token> tokens;
    Status<SyntaxError> deepest = tokenize(c.deepest, &tokens);
    EXPECT_TRUE(deepest.ok()) << deepest.error().message;
    Status<SyntaxError> deeper = tokenize(c.deeper, &tokens);
    ASSERT_FALSE(deeper.ok()) << c.message;
    EXPECT_EQ(deeper.error().message, c.message);
  }
}

// The tokenizer makes tokens in place, in room it lays out at the end of
// the reader's list a run of lines at a time: lines longer than the room, an
// f-string whose fields refill it, and a run of dedents right after a long
// line must all arrive whole, each token once.
TEST(Tokenizer, StreamedTokensOfLongLinesArriveWhole) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
  };
  std::string nested;
  for (int d = 0; d < 99; ++d) nested += repeat("    ", d) + "if a:\n";
  nested += repeat("    ", 99) + "x = [" + repeat("a, ", 300) + "]";
  std::string short_lines = repeat("x = a\n", 700);
  struct Case {
    std::string text;
    std::map<Tok, size_t> counts;  // kinds not listed: none
  } cases[] = {
      {"x = [" + repeat("a, ", 1000) + "]\n",
       {{Tok::Name, 1001},
        {Tok::Equal, 1},
        {Tok::LSqb, 1},
        {Tok::RSqb, 1},
        {Tok::Comma, 1000},
        {Tok::Newline, 1},
        {Tok::EndMarker, 1}}},
      {"x = f'" + repeat("{a}b", 1000) + "'\n",
       {{Tok::Name, 1001},
        {Tok::Equal, 1},
        {Tok::FStringStart, 1},
        {Tok::LBrace, 1000},
        {Tok::RBrace, 1000},
        {Tok::FStringMiddle, 1000},
        {Tok::FStringEnd, 1},
        {Tok::Newline, 1},
        {Tok::EndMarker, 1}}},
      {nested,
       {{Tok::KwIf, 99},
        {Tok::Name, 99 + 301},
        {Tok::Colon, 99},
        {Tok::Indent, 99},
        {Tok::Equal, 1},
        {Tok::LSqb, 1},
        {Tok::Comma, 300},
        {Tok::RSqb, 1},
        {Tok::Newline, 100},
        {Tok::Dedent, 99},
        {Tok::EndMarker, 1}}},
      {short_lines,
       {{Tok::Name, 1400}, {Tok::Equal, 700}, {Tok::Newline, 700}, {Tok::EndMarker, 1}}},
  };
  for (const Case& c : cases) {
    // The reader empties the list after each call, or keeps it whole.
    for (bool take_away : {false, true}) {
      std::vector<Token> tokens, all;
      TokenStream stream(c.text, &tokens);
      size_t seen = 0;
      bool more = true;
      while (more) {
        Result<bool, SyntaxError> lines = stream.next_lines();
        ASSERT_TRUE(lines.ok());
        more = *lines;
        ASSERT_GT(tokens.size(), seen);
        EXPECT_EQ(tokens.back().kind, more ? Tok::Newline : Tok::EndMarker);
        all.insert(all.end(), tokens.begin() + static_cast<ptrdiff_t>(seen), tokens.end());
        seen = tokens.size();
        if (take_away) {
          tokens.clear();
          seen = 0;
        }
      }
      std::map<Tok, size_t> counts;
      for (size_t k = 0; k < all.size(); ++k) {
        ++counts[all[k].kind];
        EXPECT_LE(all[k].start, all[k].end);
        if (k > 0) {
          EXPECT_LE(all[k - 1].end, all[k].start);
        }
      }
      EXPECT_EQ(counts, c.counts) << c.text.substr(0, 40) << " take_away=" << take_away;
      if (!take_away) {
        EXPECT_EQ(tokens.size(), all.size());
      }
    }
  }
}

// A line longer than the stream's part comes over several calls, cut
// between two tokens wherever a part ends (inside brackets, strings,
// f-string fields, after a continuation), with the same tokens as the
// whole text's and the same error; a reader that empties the list after
// each call holds about a part at a time.
TEST(Tokenizer, LongLinesComeInParts) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
  };
  const std::string texts[] = {
      "x = [" + repeat("a, 'b', f'{c!r:>{w}}', # note\n  1.5e3, ", 2000) + "]\nif a:\n    pass\n",
      "x = 1" + repeat(" + \\\n  f(a)", 3000) + "\n",
      "s = f'" + repeat("{a}b{c:{d}}", 3000) + "'\nimport a\n",
      "def f():\n    return (" + repeat("a, ", 5000) + ")\nx = 1\n",
      "x = (" + repeat("a, ", 5000) + "'open\n",
  };
  for (const std::string& text : texts) {
    std::vector<Token> whole;
    const Status<SyntaxError> whole_status = tokenize(text, &whole);
    std::vector<Token> tokens, all;
    TokenStream stream(text, &tokens, /*padded=*/false, /*line_part=*/1);
    size_t cuts = 0, most = 0;
    for (;;) {
      Result<bool, SyntaxError> more = stream.next_lines();
      if (!more.ok()) {
        ASSERT_FALSE(whole_status.ok()) << text.substr(0, 40);
        EXPECT_EQ(more.error().message, whole_status.error().message);
        EXPECT_EQ(more.error().offset, whole_status.error().offset);
        break;
      }
      if (!*more) {
        ASSERT_TRUE(whole_status.ok()) << text.substr(0, 40);
        all.insert(all.end(), tokens.begin(), tokens.end());
        EXPECT_EQ(render(text, all), render(text, whole)) << text.substr(0, 40);
        break;
      }
      if (tokens.back().kind != Tok::Newline) ++cuts;
      most = std::max(most, tokens.size());
      all.insert(all.end(), tokens.begin(), tokens.end());
      tokens.clear();
    }
    EXPECT_GT(cuts, 3u) << text.substr(0, 40);
    EXPECT_LE(most, 4096u) << text.substr(0, 40);
  }
}

}  // namespace
}  // namespace gyx::py
