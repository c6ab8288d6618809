// The Python parser: source text to a syntax tree of a whole module.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "parser/arena.h"
#include "parser/ast.h"
#include "parser/syntax_error.h"
#include "parser/token.h"
#include "parser/tokenizer.h"
#include "util/result.h"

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
// escapes, number forms, indentation, brackets). Returns the module, whose
// tree lives in `*arena` and may point into `text`, so both must outlive
// it; or the syntax error. `tokens` is scratch space, reused between calls
// to save allocations. Never crashes and never recurses deeper than a
// fixed bound, whatever the input.
Result<Module, SyntaxError> parse_module(std::string_view text, Arena* arena,
                                         std::vector<Token>* tokens);

// Receives one module-level statement; its tree stays valid only during the
// call.
using StatementSink = std::function<void(const Stmt*)>;

// What the reader of parse_statements looks at, and so what is built.
struct StatementOptions {
  // Whether it looks into bodies (of functions, classes, loops,
  // branches...). Without, the statements of every body are checked and
  // then dropped statement by statement, and the sink sees bodies empty.
  bool keep_bodies = true;
  // Whether it looks at expressions. Without, every expression is checked
  // only: its nodes are made only as far as the parser's own checks read
  // them (kind, flags and offset), their children and lists may be missing
  // (null or empty), and a long expression's nodes are freed as the parse
  // goes, so that its memory does not grow with its length. Statements,
  // and an import's names, are made whole either way.
  bool keep_expressions = true;
  // `text` is followed in memory by kTextPadding null bytes (tokenizer.h),
  // which saves the tokenizer a copy of it.
  bool text_padded = false;
  // Tokens of a long line read at a time (see TokenStream): tests make it
  // small to take long lines in parts.
  size_t line_part = kLinePart;
};

// Names of a module-level import statement that parse_statements hands
// over at a time.
inline constexpr size_t kImportPart = 1024;

// Parses `text` as `parse_module` does, with the same verdict and the same
// error, but hands each module-level statement to `sink` as soon as it is
// parsed (each simple statement of a line on its own), then frees its tree:
// the arena holds one statement at a time, not the whole module, and the
// token list a bounded stretch of the text, however long its lines. A
// module-level import of more than kImportPart names comes in parts of
// that many: the same node handed again with the next names, `continues`
// set (ast.h). On a syntax error the sink may already have seen the
// statements before it, and parts of the one that fails. The sink must not
// parse on the same thread: the parser's scratch memory belongs to the
// thread. Returns the syntax error, or nothing.
Status<SyntaxError> parse_statements(std::string_view text, Arena* arena,
                                     std::vector<Token>* tokens, const StatementOptions& options,
                                     const StatementSink& sink);

}  // namespace gyx::py
