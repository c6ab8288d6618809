#include "resolver/string_import.h"

#include <algorithm>

namespace gyx {

void resolve_string_import(std::string_view importer, std::string_view text, uint32_t line,
                           const ModuleIndex& index, const ResolveContext& context,
                           FileResolution* out) {
  std::string_view found;
  bool resolved = false;
  if (context.mode == StringImportsMode::CallSites) {
    resolved = index.contains(text);
    found = text;
  } else {
    size_t parts = static_cast<size_t>(std::count(text.begin(), text.end(), '.')) + 1;
    if (parts <= context.min_dots) return;
    // Longest first; each shorter prefix ends just before the last '.' kept.
    std::string_view prefix = text;
    for (size_t tries = parts - context.min_dots; tries > 0; --tries) {
      if (index.contains(prefix)) {
        found = prefix;
        resolved = true;
        break;
      }
      size_t dot = prefix.rfind('.');
      if (dot == std::string_view::npos) break;
      prefix = prefix.substr(0, dot);
    }
  }
  // A file naming itself adds nothing.
  if (!resolved || found == importer) return;
  emit_resolved_edge(importer, found, line, index, context.include_ancestor_init, &out->deps,
                     &out->suppressed);
}

}  // namespace gyx
