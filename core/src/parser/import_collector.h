// ImportCollector: walks a module's syntax tree and records its imports.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "parser/ast.h"
#include "parser/raw_import.h"

namespace gyx {

// Records import statements, and module names written as string literals,
// by the rules of a ParseConfig:
// - an import statement is recorded when it is at module level (depth 0)
//   or `local_imports` is on; one handed over in parts (see
//   py::parse_statements) is one record, each later part adding its names;
// - a statement's children are visited when `local_imports` is on, or when
//   `string_imports` is on and the statement is at module level;
// - with `string_imports` on, each visited expression is tested for a
//   string import (a string constant in mode All, the first argument of
//   __import__(...) / import_module(...) / x.import_module(...) in mode
//   CallSites) before its children, so the list is in pre-order.
// Expressions are walked with an explicit stack: a long operator chain
// costs no recursion.
class ImportCollector {
 public:
  // `text` is the parsed file's text (for the line index); it, `config` and
  // `out` must outlive the collector. The imports are recorded into `*out`
  // from its start (see ImportList).
  ImportCollector(std::string_view text, const ParseConfig& config, ImportList* out);

  void visit_stmt(const py::Stmt* stmt);
  void visit_expr(const py::Expr* expr);

  // 1-based line of a byte offset: one more than the number of '\n' bytes
  // before it. Counts the text's newlines up to `offset` on first need.
  uint32_t line_of(uint32_t offset) const;

 private:
  void visit_body(py::StmtList body);
  void visit_pattern(const py::Pattern* pattern);
  void visit_defaults(const py::Arguments& args);
  void visit_type_params(std::span<py::TypeParam> params);
  void test_string_import(const py::Expr* expr);
  void push_children(const py::Expr* expr);
  void record_string(std::string_view text, uint32_t offset);
  // Appends an import of `kind` that begins at `offset`, with `module` (for
  // a from-import that names one) and `level`, named by `aliases`.
  void add_import(ImportKind kind, uint32_t offset, const std::string_view* module, uint32_t level,
                  std::span<const py::Alias> aliases);
  // Appends `aliases` to the names of the last import: the next part of a
  // long import statement (see py::parse_statements).
  void add_names(std::span<const py::Alias> aliases);

  std::string_view text_;
  // Bytes per entry of the newline index: an offset's line costs a count
  // of at most this many bytes past the index (which counts a block in one
  // go only below 4064 bytes).
  static constexpr size_t kLineBlock = 256;
  // Entry k: the number of '\n' bytes in the first (k + 1) * kLineBlock bytes
  // of the text; grown on demand.
  mutable std::vector<uint32_t> block_lines_;
  // The last offset asked for (clamped to the text) and its line: imports
  // come mostly in text order, a few lines apart, so the next one costs a
  // count of the bytes in between.
  mutable uint32_t last_at_ = 0;
  mutable uint32_t last_line_ = 1;
  ImportList& imports_;
  const ParseConfig& config_;
  size_t depth_ = 0;  // statements being visited
  std::vector<const py::Expr*> stack_;
};

// The dotted-name test: `text` split at '.' gives non-empty parts, each a
// letter or '_' followed by letters, digits and '_' (Unicode letters and
// digits count).
bool is_dotted_name(std::string_view text);

}  // namespace gyx
