// The Python tokenizer: source text to a list of tokens with byte ranges.
#pragma once

#include <string_view>
#include <vector>

#include "parser/syntax_error.h"
#include "parser/token.h"

namespace gyx::py {

// Deepest nesting of brackets (f-string replacement fields count as one).
inline constexpr size_t kMaxBracketDepth = 200;
// F-strings nested in each other's replacement fields: fewer than this.
inline constexpr size_t kMaxFStringDepth = 150;
// Deepest indentation.
inline constexpr size_t kMaxIndentDepth = 100;

// Splits `text` (UTF-8, one whole module) into tokens as CPython's tokenizer
// does: NEWLINE/INDENT/DEDENT from the line structure (tabs to multiples of
// eight, checked against tabs counted as one), no tokens for comments,
// blank lines or newlines inside brackets, continuation lines joined, a
// leading byte-order mark skipped, "\r\n" and a lone "\r" ending lines like
// "\n". Strings come whole as one token; f-strings and t-strings come as
// FStringStart, FStringMiddle / replacement-field tokens, FStringEnd.
// Replaces `*tokens` and returns true; on an error sets `*error` and returns
// false. The tokens point into `text`, which must outlive them. Offsets are
// 32-bit: texts of 4 GiB or more are rejected.
bool tokenize(std::string_view text, std::vector<Token>* tokens, SyntaxError* error);

}  // namespace gyx::py
