#include "resolver/resolve.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "resolver/string_import.h"
#include "util/sort_unique.h"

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

// Stores `a` and `b` joined with '.', or the one that is non-empty, in `*out`.
void join_dotted(std::string_view a, std::string_view b, std::string* out) {
  out->assign(a);
  if (!a.empty() && !b.empty()) *out += '.';
  *out += b;
}

// Memory reused from file to file on each thread: the names to look up, and
// the records of the file being resolved, which grow here and are copied
// out once at their final size.
struct Scratch {
  std::string target;
  std::string candidate;
  FileResolution records;
};

void resolve_import_statement(const Importer& importer, const RawImport& raw,
                              const ModuleIndex& index, const ResolveContext& context,
                              FileResolution* out) {
  for (const ImportedName& name : raw.names) {
    // Looked up whole: "import a.b.c" never falls back to a.b or a.
    uint32_t id = index.find(name.name);
    if (id != kNoModule) {
      emit_resolved_edge(importer, id, raw.line, index, context, out);
    } else {
      if (context.keep_unresolved) out->unresolved.emplace_back(name.name);
    }
  }
}

void resolve_from_import(const Importer& importer, const RawImport& raw, const ModuleIndex& index,
                         const ResolveContext& context, Scratch* scratch, FileResolution* out) {
  std::string_view text = raw.module ? std::string_view(*raw.module) : std::string_view();
  std::string& target = scratch->target;
  if (raw.level == 0) {
    if (!raw.module) return;
    target.assign(text);
  } else {
    size_t parts = count_parts(importer.module);
    // In a package's __init__.py one dot names the package itself.
    size_t drop = context.is_init ? raw.level - 1 : raw.level;
    if (drop > parts) {
      // Climbs above the source root.
      if (context.keep_unresolved) {
        std::string dots(raw.level, '.');
        out->unresolved.push_back(dots.append(text));
      }
      return;
    }
    join_dotted(first_parts(importer.module, parts - drop), text, &target);
  }

  // Every name under a non-empty target shares its first part: when the
  // index knows no name with that part, none of them (nor the target) can
  // be found, and the part is tested once for all.
  const bool may_find = target.empty() || index.knows_first_part_of(target);
  // A name found under a target that the index holds would make the target
  // a package with something under it: the target of most from-imports is a
  // module, and then its own id is all there is to find.
  const uint32_t target_id =
      target.empty() || !may_find ? kNoModule : index.find_past_first_part(target);
  bool any_name_resolved = false;
  if (may_find && (target_id == kNoModule || index.has_children(target_id))) {
    std::string& candidate = scratch->candidate;
    for (const ImportedName& name : raw.names) {
      if (name.name == "*") continue;
      candidate.assign(target);
      if (!candidate.empty()) candidate += '.';
      candidate += name.name;
      uint32_t id = target.empty() ? index.find(candidate) : index.find_past_first_part(candidate);
      if (id == kNoModule) continue;
      // The names are single identifiers, so each found one's parent, and
      // with it every ancestor, is the first one's: recorded once.
      if (any_name_resolved) {
        out->deps.push_back(FileEdge{id, raw.line});
      } else {
        emit_resolved_edge(importer, id, raw.line, index, context, out);
        any_name_resolved = true;
      }
    }
  }
  if (any_name_resolved) return;
  if (target_id != kNoModule) {
    emit_resolved_edge(importer, target_id, raw.line, index, context, out);
  } else if (context.keep_unresolved) {
    out->unresolved.push_back(target);
  }
}

// The slots grouped by their module id: the slots of module m are
// files[start[m]] up to files[start[m + 1]], in file order.
struct FilesByModule {
  std::vector<uint32_t> start;
  std::vector<uint32_t> files;
};

FilesByModule group_by_module(const std::vector<FileSlot>& slots, size_t modules) {
  FilesByModule groups;
  groups.start.assign(modules + 1, 0);
  for (const FileSlot& slot : slots) {
    if (slot.module != kNoModule) ++groups.start[slot.module + 1];
  }
  for (size_t m = 0; m < modules; ++m) groups.start[m + 1] += groups.start[m];
  groups.files.resize(groups.start[modules]);
  std::vector<uint32_t> next(groups.start.begin(), groups.start.end() - 1);
  for (uint32_t i = 0; i < slots.size(); ++i) {
    if (slots[i].module != kNoModule) groups.files[next[slots[i].module]++] = i;
  }
  return groups;
}

// Sorts and deduplicates one module's records in the slot of its first file,
// moving the other files' records there first (a module has several files
// only when two roots or a package and a module share its name).
template <typename T>
void merge_group(std::span<const uint32_t> files, std::vector<FileSlot>& slots,
                 std::vector<T> FileResolution::*list) {
  std::vector<T>& into = slots[files[0]].records.*list;
  for (uint32_t f : files.subspan(1)) {
    std::vector<T>& from = slots[f].records.*list;
    into.insert(into.end(), std::make_move_iterator(from.begin()),
                std::make_move_iterator(from.end()));
    std::vector<T>().swap(from);
  }
  sort_unique(&into);
}

}  // namespace

bool is_init_path(std::string_view path) {
  size_t slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == "__init__.py";
}

namespace {

// Records ancestor package `ancestor` of a target of `importer`.
void emit_ancestor(const Importer& importer, uint32_t ancestor, uint32_t line,
                   const ResolveContext& context, FileResolution* out) {
  if (ancestor == importer.id) return;
  const bool contains_importer = std::find(importer.packages.begin(), importer.packages.end(),
                                           ancestor) != importer.packages.end();
  if (!contains_importer) {
    out->deps.push_back(FileEdge{ancestor, line});
  } else if (context.keep_suppressed) {
    out->suppressed.push_back(FileEdge{ancestor, line});
  }
}

// Records the ancestors of `target` that the index holds, shortest first:
// the parent links run nearest first, so the recursion (as deep as the name
// has dotted parts) records on its way back.
void emit_ancestors(const Importer& importer, uint32_t target, uint32_t line,
                    const ModuleIndex& index, const ResolveContext& context, FileResolution* out) {
  uint32_t ancestor = index.parent(target);
  if (ancestor == kNoModule) return;
  emit_ancestors(importer, ancestor, line, index, context, out);
  emit_ancestor(importer, ancestor, line, context, out);
}

// Records lists that grew past this many items are freed after their file,
// so that one file with a huge import list does not pin its memory on its
// thread.
constexpr size_t kKeptRecords = 1 << 16;

// Copies `from` into `*to` at its size, leaving `from` empty with its memory
// (unless it grew past kKeptRecords).
template <typename T>
void take_exact(std::vector<T>& from, std::vector<T>* to) {
  to->assign(std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
  if (from.capacity() > kKeptRecords) std::vector<T>().swap(from);
}

FileResolution resolve_as(const Importer& importer, std::span<const RawImport> imports,
                          const ModuleIndex& index, const ResolveContext& context) {
  thread_local Scratch scratch;
  FileResolution& records = scratch.records;
  for (const RawImport& raw : imports) {
    switch (raw.kind) {
      case ImportKind::Import:
        resolve_import_statement(importer, raw, index, context, &records);
        break;
      case ImportKind::From:
        resolve_from_import(importer, raw, index, context, &scratch, &records);
        break;
      case ImportKind::String:
        for (const ImportedName& name : raw.names) {
          resolve_string_import(importer, name.name, raw.line, index, context, &records);
        }
        break;
    }
  }
  FileResolution out;
  take_exact(records.deps, &out.deps);
  take_exact(records.unresolved, &out.unresolved);
  take_exact(records.suppressed, &out.suppressed);
  return out;
}

// The Importer of `module`, whose id in `index` is `id` (kNoModule when the
// index lacks the name).
Importer importer_of(std::string_view module, uint32_t id, const ModuleIndex& index) {
  Importer importer{module, id, {}};
  // A package of the importer is one of its proper dotted prefixes.
  importer.packages.reserve(static_cast<size_t>(std::count(module.begin(), module.end(), '.')));
  for (uint32_t p = id != kNoModule ? index.parent(id) : index.nearest_package(module);
       p != kNoModule; p = index.parent(p))
    importer.packages.push_back(p);
  return importer;
}

}  // namespace

void emit_resolved_edge(const Importer& importer, uint32_t target, uint32_t line,
                        const ModuleIndex& index, const ResolveContext& context,
                        FileResolution* out) {
  if (context.include_ancestor_init) emit_ancestors(importer, target, line, index, context, out);
  out->deps.push_back(FileEdge{target, line});
}

FileResolution resolve_file(std::string_view module, std::span<const RawImport> imports,
                            const ModuleIndex& index, const ResolveContext& context) {
  return resolve_as(importer_of(module, index.id_of_file_module(module), index), imports, index,
                    context);
}

ResolveContext run_context(const Config& config, UnresolvedList unresolved) {
  ResolveContext run;
  run.min_dots = config.parse.string_imports_min_dots;
  run.include_ancestor_init = config.resolve.include_ancestor_init;
  run.keep_suppressed =
      config.resolve.include_ancestor_init && config.resolve.include_self_ancestor_init;
  run.mode = config.parse.string_imports_mode;
  run.keep_unresolved = unresolved == UnresolvedList::Keep;
  return run;
}

void resolve_into_slot(const PythonFile& file, std::span<const RawImport> imports,
                       const ModuleIndex& index, const ResolveContext& run, FileSlot* slot) {
  ResolveContext context = run;
  context.is_init = is_init_path(file.path);
  slot->module = index.id_of_file_module(file.module);
  slot->records =
      resolve_as(importer_of(file.module, slot->module, index), imports, index, context);
}

ResolveResult merge_slots(std::vector<FileSlot> slots, const ModuleIndex& index) {
  // Every record of a file has the file's module as importer, and ids follow
  // name order, so sorting each module's records on their own and laying the
  // modules out in id order sorts the whole list; no global sort is needed.
  const size_t modules = index.id_count();
  FilesByModule groups = group_by_module(slots, modules);
  auto files_of = [&](size_t m) {
    return std::span<const uint32_t>(groups.files)
        .subspan(groups.start[m], groups.start[m + 1] - groups.start[m]);
  };
  // The merged dependency list, by far the largest, is made (its memory
  // zeroed page by page) on one thread while the others sort: sized for
  // every record before the repeats go, then cut to size.
  size_t all_deps = 0;
  for (const FileSlot& slot : slots) all_deps += slot.records.deps.size();
  ResolveResult result;
  tbb::task_group sizing;
  sizing.run([&] { result.deps.resize(all_deps); });
  tbb::parallel_for(tbb::blocked_range<size_t>(0, modules),
                    [&](const tbb::blocked_range<size_t>& range) {
                      for (size_t m = range.begin(); m != range.end(); ++m) {
                        std::span<const uint32_t> files = files_of(m);
                        if (files.empty()) continue;
                        merge_group(files, slots, &FileResolution::deps);
                        merge_group(files, slots, &FileResolution::unresolved);
                        merge_group(files, slots, &FileResolution::suppressed);
                      }
                    });
  sizing.wait();

  // Where each module's records begin in the merged lists.
  struct Offsets {
    size_t deps = 0, unresolved = 0, suppressed = 0;
  };
  std::vector<Offsets> at(modules + 1);
  for (size_t m = 0; m < modules; ++m) {
    at[m + 1] = at[m];
    std::span<const uint32_t> files = files_of(m);
    if (files.empty()) continue;
    const FileResolution& slot = slots[files[0]].records;
    at[m + 1].deps += slot.deps.size();
    at[m + 1].unresolved += slot.unresolved.size();
    at[m + 1].suppressed += slot.suppressed.size();
  }
  result.deps.resize(at[modules].deps);
  // The list lives until the run ends. Repeats are few (mostly ancestor
  // packages shared by several imports of one file): a large slack is given
  // back.
  if (result.deps.capacity() - result.deps.size() > result.deps.size() / 8)
    result.deps.shrink_to_fit();
  result.unresolved.resize(at[modules].unresolved);
  result.suppressed.resize(at[modules].suppressed);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, modules),
                    [&](const tbb::blocked_range<size_t>& range) {
                      for (size_t m = range.begin(); m != range.end(); ++m) {
                        std::span<const uint32_t> files = files_of(m);
                        if (files.empty()) continue;
                        FileResolution& slot = slots[files[0]].records;
                        const auto from = static_cast<uint32_t>(m);
                        size_t d = at[m].deps;
                        for (const FileEdge& e : slot.deps)
                          result.deps[d++] = ResolvedDep{from, e.to, e.line};
                        size_t u = at[m].unresolved;
                        for (std::string& text : slot.unresolved)
                          result.unresolved[u++] = UnresolvedImport{from, std::move(text)};
                        size_t s = at[m].suppressed;
                        for (const FileEdge& e : slot.suppressed)
                          result.suppressed[s++] = SuppressedAncestorEdge{from, e.to, e.line};
                        slot = FileResolution();
                      }
                    });
  return result;
}

}  // namespace gyx
