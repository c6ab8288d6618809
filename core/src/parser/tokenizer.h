// The Python tokenizer: source text to a list of tokens with byte ranges.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "parser/syntax_error.h"
#include "parser/token.h"
#include "util/result.h"

namespace gyx::py {

// Deepest nesting of brackets (f-string replacement fields count as one).
inline constexpr size_t kMaxBracketDepth = 200;
// F-strings nested in each other's replacement fields: fewer than this.
inline constexpr size_t kMaxFStringDepth = 150;
// Deepest indentation.
inline constexpr size_t kMaxIndentDepth = 100;
// Null bytes after the end of a text that the tokenizer reads ahead of its
// position instead of testing for the end before every byte. A caller that
// keeps its text in a buffer with them saves a copy (see TokenStream).
inline constexpr size_t kTextPadding = 16;

// Splits `text` (UTF-8, one whole module) into tokens as CPython's tokenizer
// does: NEWLINE/INDENT/DEDENT from the line structure (tabs to multiples of
// eight, checked against tabs counted as one), no tokens for comments,
// blank lines or newlines inside brackets, continuation lines joined, a
// leading byte-order mark skipped, "\r\n" and a lone "\r" ending lines like
// "\n". Strings come whole as one token; f-strings and t-strings come as
// FStringStart, FStringMiddle / replacement-field tokens, FStringEnd.
// Replaces `*tokens` with them, or returns the first error. The tokens
// point into `text`, which must outlive them. Offsets are 32-bit: texts of
// 4 GiB or more are rejected.
Status<SyntaxError> tokenize(std::string_view text, std::vector<Token>* tokens);

// What tokenize checks of the whole text before the first token: its size
// and that it holds no null byte.
Status<SyntaxError> check_source_text(std::string_view text);

class Tokenizer;

// The tokens that TokenStream::next_lines makes of one line before it
// hands them over, when the line is longer: about 200 KB of tokens.
inline constexpr size_t kLinePart = 16384;

// The tokens of a text by runs of whole logical lines, as tokenize makes
// them, for a reader that consumes them as they come and so holds about a
// thousand tokens at a time rather than the whole file's. A line longer
// than `line_part` tokens comes in parts of about that many, so that a
// reader that drops what it consumed holds a bounded number of tokens
// whatever the length of a line. Call check_source_text first: the stream
// takes a null byte for the end of the text.
class TokenStream {
 public:
  // `text` and `out` must outlive the stream. With `padded`, `text` is
  // followed in memory by kTextPadding null bytes; otherwise the stream
  // reads a padded copy of it (the tokens' offsets are the same).
  // `line_part` below kLinePart serves tests: every line of more than a
  // thousand or so tokens then comes in parts.
  TokenStream(std::string_view text, std::vector<Token>* out, bool padded = false,
              size_t line_part = kLinePart);
  ~TokenStream();
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;

  // Appends to `*out` the tokens of the next logical line, through its
  // NEWLINE, then of whole lines after it until the call has made at least
  // about a thousand tokens, and returns true; or the last tokens, through
  // ENDMARKER, and returns false, as it does from then on. A call that has
  // made about `line_part` tokens and is still inside a line stops between
  // two of its tokens and returns true, the next calls making the rest: the
  // list then ends with neither NEWLINE nor ENDMARKER. On an error returns
  // it (`*out` then holds the tokens made before it); the stream then ends
  // (returns false).
  Result<bool, SyntaxError> next_lines();

 private:
  std::unique_ptr<Tokenizer> tokenizer_;
  size_t line_part_;
  bool done_ = false;
};

}  // namespace gyx::py
