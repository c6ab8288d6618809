/*
 * Builds the verbose listings as plain strings: each function appends fmt-formatted lines to one
 * local string and returns it for the caller to print. Every path, module and name goes through
 * message_text before it is placed. verbose_import_block is built on verbose_import_line, and the
 * other functions stand alone and share no state.
 */
#include "main/verbose.h"

#include <ranges>

#include <fmt/format.h>

#include "util/message_text.h"

namespace gyx {

std::string verbose_discovery(const DiscoveryResult& discovery) {
  std::string out;
  // Summed across all roots, so the closing line counts every root's files together; roots of 3
  // and 5 files give "total: 8 Python files".
  size_t total = 0;
  for (const SourceRoot& root : discovery.roots) {
    out +=
        fmt::format("\nsource root: {} ({} files)\n", message_text(root.path), root.files.size());
    for (const PythonFile& file : root.files) {
      out += fmt::format("  {} -> {}\n", message_text(file.path), message_text(file.module));
    }
    total += root.files.size();
  }
  out += fmt::format("\ntotal: {} Python files\n", total);
  return out;
}

std::string verbose_import_line(const RawImport& import) {
  // The From label ends in two spaces, so all three labels are six characters wide and the text
  // after them starts in the same column.
  const char* kind = import.kind == ImportKind::Import ? "import"
                     : import.kind == ImportKind::From ? "from  "
                                                       : "string";
  // By value: a name is made as the list is walked, and a projection by
  // member would return a reference into it.
  std::string names = join_message_texts(
      import.names | std::views::transform([](const ImportedName& n) { return n.name; }), ", ");
  // Only a From import shows a module; for the other kinds the module slot stays empty, which
  // leaves two spaces before the parenthesis, as in "    import  (os.path)".
  std::string module = import.kind == ImportKind::From ? import.module.value_or("") : "";
  // The level becomes that many leading dots, so level 2 with module "pkg" prints "..pkg".
  return fmt::format("    {} {}{} ({})\n", kind, std::string(import.level, '.'),
                     message_text(module), names);
}

std::string verbose_import_block(std::string_view module, const std::vector<RawImport>& imports) {
  // Returns before the header, so a file without imports adds no lines at all.
  if (imports.empty()) return {};
  std::string out = fmt::format("\n  {}:\n", message_text(module));
  for (const RawImport& import : imports) out += verbose_import_line(import);
  return out;
}

std::string verbose_resolution(const ResolveResult& resolved, const ModuleIndex& index) {
  std::string out =
      fmt::format("\n--- resolved first-party dependencies ({}) ---\n", resolved.deps.size());
  for (const ResolvedDep& dep : resolved.deps) {
    out += fmt::format("  {} -> {}\n", message_text(index.name(dep.from)),
                       message_text(index.name(dep.to)));
  }
  out += fmt::format("\n--- unresolved imports ({}) ---\n", resolved.unresolved.size());
  for (const UnresolvedImport& u : resolved.unresolved) {
    out += fmt::format("  {} -> {}\n", message_text(index.name(u.from)), message_text(u.module));
  }
  return out;
}

std::string verbose_graph(const FileGraph& graph) {
  std::string out = "\n--- dependency graph ---\n\n";
  for (std::string_view node : graph.sorted_keys()) {
    out += message_text(node);
    out += '\n';
    FileGraph::Neighbours neighbours = *graph.neighbours(node);
    for (std::string_view to : neighbours) out += fmt::format("  -> {}\n", message_text(to));
  }
  return out;
}

}  // namespace gyx
