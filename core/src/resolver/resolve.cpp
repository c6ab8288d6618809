#include "resolver/resolve.h"

#include <algorithm>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_sort.h>

#include "resolver/string_import.h"

namespace gyx {
namespace {

size_t count_parts(std::string_view name) {
  return name.empty() ? 0 : static_cast<size_t>(std::count(name.begin(), name.end(), '.')) + 1;
}

// The first `keep` dot-separated parts of `name`.
std::string_view first_parts(std::string_view name, size_t keep) {
  if (keep == 0) return {};
  size_t pos = 0;
  for (size_t seen = 0; seen < keep; ++seen) {
    pos = name.find('.', pos);
    if (pos == std::string_view::npos) return name;
    if (seen + 1 < keep) ++pos;
  }
  return name.substr(0, pos);
}

// `a` and `b` joined with '.', or the one that is non-empty.
std::string join_dotted(std::string_view a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + 1 + b.size());
  out += a;
  if (!a.empty() && !b.empty()) out += '.';
  out += b;
  return out;
}

void resolve_import_statement(std::string_view module, const RawImport& raw, const ModuleIndex& index,
                              const ResolveContext& context, FileResolution* out) {
  for (const ImportedName& name : raw.names) {
    // Looked up whole: "import a.b.c" never falls back to a.b or a.
    if (index.contains(name.name)) {
      emit_resolved_edge(module, name.name, raw.line, index, context.include_ancestor_init,
                         &out->deps, &out->suppressed);
    } else {
      out->unresolved.push_back(UnresolvedImport{std::string(module), name.name});
    }
  }
}

void resolve_from_import(std::string_view module, const RawImport& raw, const ModuleIndex& index,
                         const ResolveContext& context, FileResolution* out) {
  std::string_view text = raw.module ? std::string_view(*raw.module) : std::string_view();
  std::string target;
  if (raw.level == 0) {
    if (!raw.module) return;
    target = text;
  } else {
    size_t parts = count_parts(module);
    // In a package's __init__.py one dot names the package itself.
    size_t drop = context.is_init ? raw.level - 1 : raw.level;
    if (drop > parts) {
      // Climbs above the source root.
      std::string dots(raw.level, '.');
      out->unresolved.push_back(UnresolvedImport{std::string(module), dots.append(text)});
      return;
    }
    target = join_dotted(first_parts(module, parts - drop), text);
  }

  bool any_name_resolved = false;
  std::string candidate;
  for (const ImportedName& name : raw.names) {
    if (name.name == "*") continue;
    candidate.assign(target);
    if (!candidate.empty()) candidate += '.';
    candidate += name.name;
    if (index.contains(candidate)) {
      emit_resolved_edge(module, candidate, raw.line, index, context.include_ancestor_init,
                         &out->deps, &out->suppressed);
      any_name_resolved = true;
    }
  }
  if (any_name_resolved) return;
  if (!target.empty() && index.contains(target)) {
    emit_resolved_edge(module, target, raw.line, index, context.include_ancestor_init, &out->deps,
                       &out->suppressed);
  } else {
    out->unresolved.push_back(UnresolvedImport{std::string(module), std::move(target)});
  }
}

template <typename T>
void sort_unique(std::vector<T>* list) {
  tbb::parallel_sort(list->begin(), list->end());
  list->erase(std::unique(list->begin(), list->end()), list->end());
}

template <typename T>
void append_moved(std::vector<T>* to, std::vector<T>* from) {
  to->insert(to->end(), std::make_move_iterator(from->begin()), std::make_move_iterator(from->end()));
  std::vector<T>().swap(*from);
}

}  // namespace

bool is_init_path(std::string_view path) {
  size_t slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == "__init__.py";
}

void emit_resolved_edge(std::string_view importer, std::string_view target, uint32_t line,
                        const ModuleIndex& index, bool include_ancestor_init,
                        std::vector<ResolvedDep>* deps,
                        std::vector<SuppressedAncestorEdge>* suppressed) {
  if (include_ancestor_init) {
    // Proper prefixes of the target, shortest first: a, then a.b for a.b.c.
    for (size_t dot = target.find('.'); dot != std::string_view::npos; dot = target.find('.', dot + 1)) {
      std::string_view ancestor = target.substr(0, dot);
      if (ancestor == importer) continue;
      bool contains_importer = importer.size() > ancestor.size() &&
                               importer.substr(0, ancestor.size()) == ancestor &&
                               importer[ancestor.size()] == '.';
      if (!index.contains(ancestor)) continue;
      if (contains_importer) {
        suppressed->push_back(SuppressedAncestorEdge{std::string(importer), std::string(ancestor), line});
      } else {
        deps->push_back(ResolvedDep{std::string(importer), std::string(ancestor), line});
      }
    }
  }
  deps->push_back(ResolvedDep{std::string(importer), std::string(target), line});
}

FileResolution resolve_file(std::string_view module, const std::vector<RawImport>& imports,
                            const ModuleIndex& index, const ResolveContext& context) {
  FileResolution out;
  for (const RawImport& raw : imports) {
    switch (raw.kind) {
      case ImportKind::Import:
        resolve_import_statement(module, raw, index, context, &out);
        break;
      case ImportKind::From:
        resolve_from_import(module, raw, index, context, &out);
        break;
      case ImportKind::String:
        for (const ImportedName& name : raw.names) {
          resolve_string_import(module, name.name, raw.line, index, context, &out);
        }
        break;
    }
  }
  return out;
}

ResolveResult resolve_parsed(const std::vector<ParsedFile>& parsed, const ModuleIndex& index,
                             const Config& config) {
  ResolveContext base;
  base.min_dots = config.parse.string_imports_min_dots;
  base.include_ancestor_init = config.resolve.include_ancestor_init;
  base.mode = config.parse.string_imports_mode;

  std::vector<FileResolution> slots(parsed.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(0, parsed.size()), [&](const tbb::blocked_range<size_t>& range) {
    for (size_t i = range.begin(); i != range.end(); ++i) {
      const ParsedFile& file = parsed[i];
      if (!file.imports) continue;
      ResolveContext context = base;
      context.is_init = is_init_path(file.file->path);
      slots[i] = resolve_file(file.file->module, *file.imports, index, context);
    }
  });

  ResolveResult result;
  size_t deps = 0, unresolved = 0, suppressed = 0;
  for (const auto& slot : slots) {
    deps += slot.deps.size();
    unresolved += slot.unresolved.size();
    suppressed += slot.suppressed.size();
  }
  result.deps.reserve(deps);
  result.unresolved.reserve(unresolved);
  result.suppressed.reserve(suppressed);
  for (auto& slot : slots) {
    append_moved(&result.deps, &slot.deps);
    append_moved(&result.unresolved, &slot.unresolved);
    append_moved(&result.suppressed, &slot.suppressed);
  }
  // Keys cover every field, so the order cannot depend on the workers.
  tbb::parallel_invoke([&] { sort_unique(&result.deps); }, [&] { sort_unique(&result.unresolved); },
                       [&] { sort_unique(&result.suppressed); });
  return result;
}

}  // namespace gyx
