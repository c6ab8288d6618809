#include "parser/imports.h"

#include <fmt/format.h>

#include "parser/arena.h"
#include "parser/import_collector.h"
#include "parser/parser.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// Token lists above this many tokens (12 bytes each) are freed after their
// file, so that one huge file does not pin its memory on its thread.
constexpr size_t kKeptTokens = 1 << 20;

}  // namespace

bool extract_imports(std::string_view text, const ParseConfig& config, std::vector<RawImport>* imports,
                     std::string* error) {
  size_t bad = utf8_valid_prefix(text);
  if (bad != text.size()) {
    imports->clear();
    *error = fmt::format("{} at byte offset {}", "invalid UTF-8 in source", bad);
    return false;
  }
  return extract_imports_of_valid_text(text, config, imports, error);
}

bool extract_imports_of_valid_text(std::string_view text, const ParseConfig& config,
                                   std::vector<RawImport>* imports, std::string* error) {
  // One arena and token list per thread, reused from file to file.
  thread_local py::Arena arena;
  thread_local std::vector<py::Token> tokens;
  struct Release {
    ~Release() {
      arena.reset();
      if (tokens.capacity() > kKeptTokens) std::vector<py::Token>().swap(tokens);
    }
  } release;

  imports->clear();
  ImportCollector collector(text, config);
  // The collector never enters a body unless local imports are on: bodies
  // are then only checked, not kept.
  py::SyntaxError syntax_error;
  if (!py::parse_statements(text, &arena, &tokens, config.local_imports,
                            [&](const py::Stmt* stmt) { collector.visit_stmt(stmt); }, &syntax_error)) {
    *error = fmt::format("{} at byte offset {}", syntax_error.message, syntax_error.offset);
    return false;
  }
  *imports = collector.take_imports();
  return true;
}

}  // namespace gyx
