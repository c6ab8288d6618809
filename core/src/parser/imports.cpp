#include "parser/imports.h"

#include <fmt/format.h>

#include "parser/arena.h"
#include "parser/import_collector.h"
#include "parser/parser.h"
#include "parser/tokenizer.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// Token lists above this many tokens (12 bytes each) are freed after their
// file, so that one huge file does not pin its memory on its thread.
constexpr size_t kKeptTokens = 1 << 20;
// Padded copies larger than this are freed after their file, likewise.
constexpr size_t kKeptCopy = 4 << 20;

}  // namespace

static_assert(kImportTextPadding == py::kTextPadding);

ImportsResult extract_imports(std::string_view text, const ParseConfig& config) {
  size_t bad = utf8_valid_prefix(text);
  if (bad != text.size())
    return failure(fmt::format("{} at byte offset {}", "invalid UTF-8 in source", bad));
  // One padded copy per thread, reused from file to file.
  thread_local std::string copy;
  struct Release {
    ~Release() {
      if (copy.capacity() > kKeptCopy) std::string().swap(copy);
    }
  } release;
  copy.assign(text);
  copy.append(py::kTextPadding, '\0');
  ImportList list;
  if (Status<std::string> parsed =
          extract_imports_into(std::string_view(copy.data(), text.size()), config, &list);
      !parsed.ok())
    return failure(parsed.error());
  list.items.resize(list.size);
  return std::move(list.items);
}

Status<std::string> extract_imports_into(std::string_view text, const ParseConfig& config,
                                         ImportList* list) {
  // One arena and token list per thread, reused from file to file.
  thread_local py::Arena arena;
  thread_local std::vector<py::Token> tokens;
  struct Release {
    ~Release() {
      arena.reset();
      if (tokens.capacity() > kKeptTokens) std::vector<py::Token>().swap(tokens);
    }
  } release;

  ImportCollector collector(text, config, list);
  // The collector never enters a body unless local imports are on, and
  // reads no expression unless string imports are: what it does not read
  // is only checked, not kept.
  py::StatementOptions options;
  options.keep_bodies = config.local_imports;
  options.keep_expressions = config.string_imports;
  options.text_padded = true;
  Status<py::SyntaxError> parsed = py::parse_statements(
      text, &arena, &tokens, options, [&](const py::Stmt* stmt) { collector.visit_stmt(stmt); });
  if (!parsed.ok()) {
    list->size = 0;
    return failure(
        fmt::format("{} at byte offset {}", parsed.error().message, parsed.error().offset));
  }
  return {};
}

}  // namespace gyx
