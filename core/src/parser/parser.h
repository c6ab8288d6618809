// The Python parser: source text to a syntax tree of a whole module.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "parser/arena.h"
#include "parser/ast.h"
#include "parser/syntax_error.h"
#include "parser/token.h"

namespace gyx::py {

// Deepest nesting of expressions, patterns and blocks the parser follows
// before it reports a syntax error instead of risking the stack: about what
// CPython's own parser takes (brackets stop at 200 anyway). The deepest input
// needs well under 1 MB of stack in a release build, about 2 MB with
// AddressSanitizer: safe on worker threads with the usual 4 MB or more.
inline constexpr int kMaxNestingDepth = 3000;

// Parses `text` (UTF-8, a whole file) as a Python module with the grammar of
// Python 3.13 (plus 3.14's unparenthesised except lists and t-strings):
// accepts what CPython's parser accepts and rejects, with a syntax error,
// what it rejects before compiling (grammar, invalid targets, string
// escapes, number forms, indentation, brackets). On success fills
// `*module` and returns true; the tree lives in `*arena` and may point into
// `text`, so both must outlive it. On failure sets `*error` and returns
// false. `tokens` is scratch space, reused between calls to save
// allocations. Never crashes and never recurses deeper than a fixed bound,
// whatever the input.
bool parse_module(std::string_view text, Arena* arena, std::vector<Token>* tokens, Module* module,
                  SyntaxError* error);

// Receives one module-level statement; its tree stays valid only during the
// call.
using StatementSink = std::function<void(const Stmt*)>;

// Parses `text` as `parse_module` does, with the same verdict and the same
// error, but hands each module-level statement to `sink` as soon as it is
// parsed, then frees its tree: the arena holds one statement at a time, not
// the whole module. With `keep_bodies` false the statements of every body
// (functions, classes, loops, branches...) are checked and then dropped
// statement by statement, and the sink sees those bodies empty: for readers
// that never look into them. On a syntax error the sink may already have
// seen the statements before it. The sink must not parse on the same
// thread: the parser's scratch memory belongs to the thread. With
// `text_padded`, `text` is followed in memory by kTextPadding null bytes
// (tokenizer.h), which saves the tokenizer a copy of it.
bool parse_statements(std::string_view text, Arena* arena, std::vector<Token>* tokens,
                      bool keep_bodies, const StatementSink& sink, SyntaxError* error,
                      bool text_padded = false);

}  // namespace gyx::py
