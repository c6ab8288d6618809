#include "parser/imports.h"

#include <fmt/format.h>

#include "parser/arena.h"
#include "parser/import_collector.h"
#include "parser/parser.h"
#include "util/utf8.h"

namespace gyx {

bool extract_imports(std::string_view text, const ParseConfig& config, std::vector<RawImport>* imports,
                     std::string* error) {
  // One arena and token list per thread, reused from file to file.
  thread_local py::Arena arena;
  thread_local std::vector<py::Token> tokens;
  struct ResetArena {
    ~ResetArena() { arena.reset(); }
  } reset_arena;

  imports->clear();
  size_t bad = utf8_valid_prefix(text);
  if (bad != text.size()) {
    *error = fmt::format("{} at byte offset {}", "invalid UTF-8 in source", bad);
    return false;
  }
  py::Module module;
  py::SyntaxError syntax_error;
  if (!py::parse_module(text, &arena, &tokens, &module, &syntax_error)) {
    *error = fmt::format("{} at byte offset {}", syntax_error.message, syntax_error.offset);
    return false;
  }
  ImportCollector collector(text, config);
  for (const py::Stmt* stmt : module.body) collector.visit_stmt(stmt);
  *imports = collector.take_imports();
  return true;
}

}  // namespace gyx
