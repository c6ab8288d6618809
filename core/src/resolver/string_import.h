// Resolution of module names written as string literals.
#pragma once

#include <cstdint>
#include <string_view>

#include "resolver/index.h"
#include "resolver/records.h"
#include "resolver/resolve.h"

namespace gyx {

// Resolves the string import `text` found in `importer` at `line`. With P
// dot-separated parts, mode All makes no attempt when P <= min_dots and
// otherwise tries the prefixes of P, P - 1, ..., min_dots + 1 parts, longest
// first; mode CallSites tries only the whole text. The first prefix in the
// index wins: it becomes an edge (through emit_resolved_edge) unless it names
// `importer` itself. A string import never yields an unresolved record.
void resolve_string_import(const Importer& importer, std::string_view text, uint32_t line,
                           const ModuleIndex& index, const ResolveContext& context,
                           FileResolution* out);

}  // namespace gyx
