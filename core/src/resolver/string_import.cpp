/*
 * Looks up a module name written as a string, either whole or by ever shorter dot-separated
 * prefixes, and passes the first indexed match to emit_resolved_edge.
 */
#include "resolver/string_import.h"

#include <algorithm>

namespace gyx {

void resolve_string_import(const Importer& importer, std::string_view text, uint32_t line,
                           const ModuleIndex& index, const ResolveContext& context,
                           FileResolution* out) {
  // Stays kNoModule when no lookup hits, so the check below drops the import silently.
  uint32_t id = kNoModule;
  if (context.mode == StringImportsMode::CallSites) {
    id = index.find(text);
  } else {
    size_t parts = static_cast<size_t>(std::count(text.begin(), text.end(), '.')) + 1;
    // Example: with min_dots 2, "a.b" has 2 parts and is never looked up.
    if (parts <= context.min_dots) return;
    // Longest first; each shorter prefix ends just before the last '.' kept.
    std::string_view prefix = text;
    // Example: "a.b.c.d" with min_dots 1 tries "a.b.c.d", "a.b.c", "a.b" (three tries), never "a".
    for (size_t tries = parts - context.min_dots; tries > 0; --tries) {
      id = index.find(prefix);
      if (id != kNoModule) break;
      size_t dot = prefix.rfind('.');
      if (dot == std::string_view::npos) break;
      prefix = prefix.substr(0, dot);
    }
  }
  // A file naming itself adds nothing.
  if (id == kNoModule || id == importer.id) return;
  emit_resolved_edge(importer, id, line, index, context, out);
}

}  // namespace gyx
