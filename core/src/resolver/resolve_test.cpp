/*
 * Checks import resolution at two levels: one file at a time through resolve_file, with
 * table-driven cases compared as name tuples without regard to order, and a whole run through
 * resolve_into_slot and merge_slots on the TBB pool, where the merged lists must come out sorted,
 * deduplicated and independent of pool size. The helpers build RawImport values and turn id-based
 * records back into names, so each expectation reads as module names. The pipeline order is always
 * the same: one run context, each file into its own slot, then a single merge. The last tests add
 * discovery and parsing, including resolving inside the parsing workers.
 */
#include "resolver/resolve.h"

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "discovery/test_tree.h"
#include "discovery/walk.h"
#include "parser/parse_all.h"

namespace gyx {
namespace {

// Every file of `parsed` that kept its list resolved into its own slot on the
// pool, then the slots merged: the pipeline's resolution, taken after parsing.
ResolveResult resolve_parsed(const std::vector<ParsedFile>& parsed, const ModuleIndex& index,
                             const Config& config, UnresolvedList unresolved) {
  // Built once and shared by every file; resolve_into_slot copies it and sets is_init from each
  // file's own path.
  const ResolveContext run = run_context(config, unresolved);
  // One slot per parsed file at the file's own index, so the slots are in file order, as
  // merge_slots expects.
  std::vector<FileSlot> slots(parsed.size());
  tbb::parallel_for(size_t{0}, parsed.size(), [&](size_t i) {
    // A failed file has no import list, so its slot keeps module kNoModule, and group_by_module
    // leaves it out of every group.
    if (parsed[i].imports)
      resolve_into_slot(*parsed[i].file, *parsed[i].imports, index, run, &slots[i]);
  });
  // The slots are moved in: merge_slots moves their records into the result and empties each
  // group.
  return merge_slots(std::move(slots), index);
}

// A plain "import a, b" statement: every name is on one line and is looked up whole, with the
// second field of each name left empty.
RawImport imp(std::initializer_list<const char*> names, uint32_t line) {
  RawImport r;
  r.kind = ImportKind::Import;
  for (const char* n : names) r.names.push_back({n, std::nullopt});
  r.line = line;
  return r;
}

// Level 0 is an absolute import; level n is the number of leading dots, counted from the
// importer's module. A null module stands for "from . import x". At level 0 a null module yields
// nothing.
RawImport from(uint32_t level, std::optional<std::string> module,
               std::initializer_list<const char*> names, uint32_t line) {
  RawImport r;
  r.kind = ImportKind::From;
  r.module = std::move(module);
  r.level = level;
  for (const char* n : names) r.names.push_back({n, std::nullopt});
  r.line = line;
  return r;
}

// A one-name string import, resolved by resolve_string_import under the mode and min_dots of the
// context.
RawImport str(const char* text, uint32_t line) {
  RawImport r;
  r.kind = ImportKind::String;
  r.names.push_back({text, std::nullopt});
  r.line = line;
  return r;
}

// An index built from names alone, without files, for the single-file cases.
ModuleIndex index_of(std::initializer_list<const char*> names) {
  return ModuleIndex::from_names(std::vector<std::string>(names.begin(), names.end()));
}

// Records written with names: (from, to, line) and (from, module).
using Edge = std::tuple<std::string, std::string, uint32_t>;
using Deps = std::vector<Edge>;
using Unresolved = std::vector<std::pair<std::string, std::string>>;
using Suppressed = Deps;

// Per-file results keep the order in which they were found, repeats included. Sorting, without
// deduplicating, compares them as multisets, so a repeated edge still counts.
template <typename T>
std::vector<T> sorted(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A FileEdge has no importer, so the caller passes the importing module's name.
Deps named(const ModuleIndex& index, std::string_view from, const std::vector<FileEdge>& edges) {
  Deps out;
  for (const FileEdge& e : edges) out.emplace_back(from, index.name(e.to), e.line);
  return out;
}

// Merged records carry the importer as an id. The empty root name has an id of its own, so name()
// maps it back to "".
Deps named(const ModuleIndex& index, const std::vector<ResolvedDep>& deps) {
  Deps out;
  for (const ResolvedDep& d : deps) out.emplace_back(index.name(d.from), index.name(d.to), d.line);
  return out;
}

Unresolved named(const ModuleIndex& index, const std::vector<UnresolvedImport>& list) {
  Unresolved out;
  for (const UnresolvedImport& u : list) out.emplace_back(index.name(u.from), u.module);
  return out;
}

// One file's imports against one index; each case names what must come out.
struct Case {
  const char* what;
  const char* module;
  bool is_init;
  std::vector<RawImport> imports;
  Deps deps;
  Unresolved unresolved;
  Suppressed suppressed;
  // False turns off include_ancestor_init: only direct edges come out, and nothing is withheld.
  bool ancestors = true;
};

// Each case gets a fresh default context, which keeps unresolved texts and withheld edges, so both
// lists can be checked in every case.
void check(const ModuleIndex& index, const std::vector<Case>& cases,
           StringImportsMode mode = StringImportsMode::CallSites, size_t min_dots = 2) {
  for (const Case& c : cases) {
    ResolveContext context;
    context.is_init = c.is_init;
    context.include_ancestor_init = c.ancestors;
    context.mode = mode;
    context.min_dots = min_dots;
    // resolve_file takes the importer's id from id_of_file_module. An importer missing from the
    // index, such as "m" or "lib.x", gets its packages from nearest_package instead.
    FileResolution got = resolve_file(c.module, c.imports, index, context);
    Unresolved unresolved;
    // Unresolved texts carry no importer, so they are paired here with the case's module.
    for (const std::string& module : got.unresolved) unresolved.emplace_back(c.module, module);
    EXPECT_EQ(sorted(named(index, c.module, got.deps)), sorted(c.deps)) << c.what;
    EXPECT_EQ(sorted(unresolved), sorted(c.unresolved)) << c.what;
    EXPECT_EQ(sorted(named(index, c.module, got.suppressed)), sorted(c.suppressed)) << c.what;
  }
}

// For pkg.a importing pkg.b, parent(pkg.b) is pkg, which is in pkg.a's packages, so pkg is
// withheld and only pkg.a to pkg.b is a dependency. The index holds no "lib", so pkg is not among
// lib.x's packages, and app is a plain dependency for it.
TEST(Resolve, ImportStatementsAndAncestors) {
  // "a.b" is present but "a" is not: "a.b.c" is not found and never falls back to a.b, and
  // importing a.b yields no ancestor because its parent is kNoModule.
  ModuleIndex index =
      index_of({"pkg", "pkg.a", "pkg.b", "pkg.sub", "pkg.sub.deep", "app", "app.b", "a.b"});
  check(index,
        {
            {"sibling: ancestor withheld",
             "pkg.a",
             false,
             {imp({"pkg.b"}, 3)},
             {{"pkg.a", "pkg.b", 3}},
             {},
             {{"pkg.a", "pkg", 3}}},
            {"ancestor edges off",
             "pkg.a",
             false,
             {imp({"pkg.b"}, 3)},
             {{"pkg.a", "pkg.b", 3}},
             {},
             {},
             false},
            {"outsider gets the ancestor edge",
             "lib.x",
             false,
             {imp({"app.b"}, 3)},
             {{"lib.x", "app", 3}, {"lib.x", "app.b", 3}},
             {},
             {}},
            {"name prefix is not package containment",
             "pkgx.a",
             false,
             {imp({"pkg.b"}, 1)},
             {{"pkgx.a", "pkg", 1}, {"pkgx.a", "pkg.b", 1}},
             {},
             {}},
            {"several ancestors, all containing",
             "pkg.sub.x",
             false,
             {imp({"pkg.sub.deep"}, 2)},
             {{"pkg.sub.x", "pkg.sub.deep", 2}},
             {},
             {{"pkg.sub.x", "pkg", 2}, {"pkg.sub.x", "pkg.sub", 2}}},
            {"the importer itself as ancestor adds nothing",
             "pkg",
             true,
             {imp({"pkg.b"}, 4)},
             {{"pkg", "pkg.b", 4}},
             {},
             {}},
            {"direct edge to own package is kept",
             "pkg.a",
             false,
             {imp({"pkg"}, 5)},
             {{"pkg.a", "pkg", 5}},
             {},
             {}},
            {"self import",
             "pkg.a",
             false,
             {imp({"pkg.a"}, 6)},
             {{"pkg.a", "pkg.a", 6}},
             {},
             {{"pkg.a", "pkg", 6}}},
            {"no fallback to a parent",
             "m",
             false,
             {imp({"a.b.c", "os.path", "a"}, 1)},
             {},
             {{"m", "a.b.c"}, {"m", "os.path"}, {"m", "a"}},
             {}},
            {"ancestor not in the index", "m", false, {imp({"a.b"}, 1)}, {{"m", "a.b", 1}}, {}, {}},
        });
}

// In the case "plain module: one dot is the parent", a.b.c has three parts and drops one, so the
// target is "a.b". The candidate "a.b.c" is the importer itself: both ancestors contain it and are
// withheld, and the direct self edge stays. From "mod", two dots drop 2 of its 1 part and climb,
// so the text is ".." (the dots with an empty module text).
TEST(Resolve, FromImports) {
  // For an __init__.py, one dot drops nothing. In "pkg", "from . import setup" gives target "pkg",
  // and pkg has children. pkg.setup is not found, so the edge falls back to the target, pkg to
  // pkg. For the root __init__ (name "", 0 parts), one dot gives an empty target and a whole-name
  // lookup of "x".
  ModuleIndex index =
      index_of({"pkg", "pkg.a", "pkg.b", "pkg.sub", "x", "mod", "a", "a.z", "a.b", "a.b.c"});
  // In the case with lib.x and "from pkg import a, func", only a is a module. Its ancestor pkg
  // becomes a dependency, and because a name resolved, pkg gets no second edge as the target.
  // "from os import path" records "os", the target, not "os.path". "*" is skipped, so a star
  // import resolves to the target alone.
  check(
      index,
      {
          {"relative sibling module",
           "pkg.a",
           false,
           {from(1, std::nullopt, {"b"}, 2)},
           {{"pkg.a", "pkg.b", 2}},
           {},
           {{"pkg.a", "pkg", 2}}},
          {"name that is no module: plain edge to the package",
           "pkg.a",
           false,
           {from(1, std::nullopt, {"setup"}, 2)},
           {{"pkg.a", "pkg", 2}},
           {},
           {}},
          {"in __init__.py one dot is the package itself",
           "pkg",
           true,
           {from(1, std::nullopt, {"setup"}, 1)},
           {{"pkg", "pkg", 1}},
           {},
           {}},
          {"in __init__.py .sub",
           "pkg",
           true,
           {from(1, "sub", {"y"}, 1)},
           {{"pkg", "pkg.sub", 1}},
           {},
           {}},
          {"plain module: one dot is the parent",
           "a.b.c",
           false,
           {from(1, std::nullopt, {"c"}, 1)},
           {{"a.b.c", "a.b.c", 1}},
           {},
           {{"a.b.c", "a", 1}, {"a.b.c", "a.b", 1}}},
          {"plain module: two dots",
           "a.b.c",
           false,
           {from(2, std::nullopt, {"z"}, 7)},
           {{"a.b.c", "a.z", 7}},
           {},
           {{"a.b.c", "a", 7}}},
          {"top-level: one dot is the root",
           "mod",
           false,
           {from(1, std::nullopt, {"x"}, 1)},
           {{"mod", "x", 1}},
           {},
           {}},
          {"top-level: unknown name",
           "mod",
           false,
           {from(1, std::nullopt, {"nothing"}, 1)},
           {},
           {{"mod", ""}},
           {}},
          {"top-level: climbing",
           "mod",
           false,
           {from(2, std::nullopt, {"x"}, 1)},
           {},
           {{"mod", ".."}},
           {}},
          {"in __init__.py two dots are the parent package",
           "a.b",
           true,
           {from(2, std::nullopt, {"z"}, 3)},
           {{"a.b", "a.z", 3}},
           {},
           {{"a.b", "a", 3}}},
          {"climbing keeps the module text",
           "pkg.mod",
           false,
           {from(3, "a", {"b"}, 1)},
           {},
           {{"pkg.mod", "...a"}},
           {}},
          {"exactly to the root from a package",
           "pkg.a",
           false,
           {from(2, std::nullopt, {"x"}, 1)},
           {{"pkg.a", "x", 1}},
           {},
           {}},
          {"root __init__: one dot",
           "",
           true,
           {from(1, std::nullopt, {"x"}, 1)},
           {{"", "x", 1}},
           {},
           {}},
          {"root __init__: two dots climb",
           "",
           true,
           {from(2, std::nullopt, {"x"}, 1)},
           {},
           {{"", ".."}},
           {}},
          {"from os import path", "m", false, {from(0, "os", {"path"}, 1)}, {}, {{"m", "os"}}, {}},
          {"star import of a package",
           "m",
           false,
           {from(0, "pkg", {"*"}, 1)},
           {{"m", "pkg", 1}},
           {},
           {}},
          {"star import of nothing known",
           "m",
           false,
           {from(0, "nothere", {"*"}, 1)},
           {},
           {{"m", "nothere"}},
           {}},
          {"one module among names: the target gets no edge of its own",
           "lib.x",
           false,
           {from(0, "pkg", {"a", "func"}, 4)},
           {{"lib.x", "pkg", 4}, {"lib.x", "pkg.a", 4}},
           {},
           {}},
          {"module names only, ancestors off",
           "lib.x",
           false,
           {from(0, "pkg", {"a", "b"}, 4)},
           {{"lib.x", "pkg.a", 4}, {"lib.x", "pkg.b", 4}},
           {},
           {},
           false},
      });
}

// The names of a from-import are looked for under its target only when
// something can be under it: a module's names are attributes, a package's
// may be modules, and a target no file defines (a namespace package) may
// still hold modules.
TEST(Resolve, FromImportTargetsWithAndWithoutModulesUnderThem) {
  // "ns" has no entry, but modules lie under it: its target id is kNoModule, so names are still
  // looked up, and a miss records "ns". pkg.leaf has no children (pkg.leafy is a sibling whose
  // name only begins the same), so its names are never looked up and the target gets the edge.
  ModuleIndex index = index_of({"ns.m", "ns.deep.k", "pkg", "pkg.leaf", "pkg.leafy", "solo"});
  check(index, {
                   {"namespace package: its module",
                    "m",
                    false,
                    {from(0, "ns", {"m"}, 1)},
                    {{"m", "ns.m", 1}},
                    {},
                    {}},
                   {"namespace package: no such module",
                    "m",
                    false,
                    {from(0, "ns", {"zz"}, 2)},
                    {},
                    {{"m", "ns"}},
                    {}},
                   {"namespace two levels deep",
                    "m",
                    false,
                    {from(0, "ns.deep", {"k"}, 3)},
                    {{"m", "ns.deep.k", 3}},
                    {},
                    {}},
                   {"module: its names are attributes",
                    "m",
                    false,
                    {from(0, "pkg.leaf", {"A", "B"}, 4)},
                    {{"m", "pkg", 4}, {"m", "pkg.leaf", 4}},
                    {},
                    {}},
                   {"module whose name begins another's",
                    "m",
                    false,
                    {from(0, "pkg.leaf", {"y"}, 5)},
                    {{"m", "pkg", 5}, {"m", "pkg.leaf", 5}},
                    {},
                    {}},
                   {"package: a module and an attribute",
                    "m",
                    false,
                    {from(0, "pkg", {"leafy", "attr"}, 6)},
                    {{"m", "pkg", 6}, {"m", "pkg.leafy", 6}},
                    {},
                    {}},
                   {"top-level module alone",
                    "m",
                    false,
                    {from(0, "solo", {"x"}, 7)},
                    {{"m", "solo", 7}},
                    {},
                    {}},
               });
}

// These cases pin resolve_string_import through what they expect. A string import is never
// recorded as unresolved. A string that names the importer, or reaches it while searching by
// prefix, yields nothing.
TEST(Resolve, StringImports) {
  ModuleIndex index = index_of({"pkg", "pkg.mod", "x", "self", "self.mod"});
  std::vector<Case> call_sites = {
      {"exact module",
       "m",
       false,
       {str("pkg.mod", 2)},
       {{"m", "pkg", 2}, {"m", "pkg.mod", 2}},
       {},
       {}},
      {"no prefix search", "m", false, {str("pkg.mod.func", 2)}, {}, {}, {}},
      {"no dots needed", "m", false, {str("x", 3)}, {{"m", "x", 3}}, {}, {}},
      {"never unresolved", "m", false, {str("os.path", 3)}, {}, {}, {}},
      {"naming itself", "self.mod", false, {str("self.mod", 3)}, {}, {}, {}},
  };
  // Call sites with min_dots 2: only exact module names resolve, even a single word such as "x",
  // and "pkg.mod.func" is not cut back to pkg.mod.
  check(index, call_sites, StringImportsMode::CallSites, 2);
  std::vector<Case> all_2 = {
      {"one attempt only", "m", false, {str("pkg.mod.func", 2)}, {}, {}, {}},
      {"too few parts", "m", false, {str("pkg.mod", 2)}, {}, {}, {}},
  };
  // In All mode with min_dots 2, "pkg.mod" has too few dots to count. "pkg.mod.func" is tried
  // once, whole, and is not found.
  check(index, all_2, StringImportsMode::All, 2);
  std::vector<Case> all_1 = {
      {"longest prefix first",
       "m",
       false,
       {str("pkg.mod.func", 2)},
       {{"m", "pkg", 2}, {"m", "pkg.mod", 2}},
       {},
       {}},
      {"shortest tried prefix has two parts", "m", false, {str("pkg.nothing", 2)}, {}, {}, {}},
      {"self by prefix", "self.mod", false, {str("self.mod.attr", 1)}, {}, {}, {}},
  };
  // With min_dots 1, "pkg.mod.func" is cut back to its longest indexed prefix, pkg.mod.
  // "pkg.nothing" stops at two parts and never reaches "pkg".
  check(index, all_1, StringImportsMode::All, 1);
  std::vector<Case> all_0 = {
      {"single words", "m", false, {str("x", 1), str("hello", 2)}, {{"m", "x", 1}}, {}, {}},
      {"down to one part", "m", false, {str("pkg.other.thing", 5)}, {{"m", "pkg", 5}}, {}, {}},
      {"the importer itself ends the search",
       "self.mod",
       false,
       {str("self.mod.attr", 6)},
       {},
       {},
       {}},
  };
  // With min_dots 0, single words count, and "pkg.other.thing" is cut down to "pkg".
  // "self.mod.attr" reaches the importer self.mod first, and the search stops there without trying
  // "self".
  check(index, all_0, StringImportsMode::All, 0);
}

// Package chains deeper than resolution keeps at hand: every ancestor still
// comes out once, shortest first, withheld exactly when it contains the
// importer, whether the importer's own name is in the index or not.
TEST(Resolve, DeepPackageChains) {
  // names[k] has k + 1 parts, so the target names.back() has 24 proper ancestors in the index,
  // names[0] to names[22].
  std::vector<std::string> names;  // "p0", "p0.p1", ... 24 parts deep
  for (int depth = 0; depth < 24; ++depth)
    names.push_back((names.empty() ? "" : names.back() + ".") + "p" + std::to_string(depth));
  ModuleIndex index = ModuleIndex::from_names(names);
  struct DeepCase {
    const char* what;
    std::string importer;
    size_t containing;  // ancestors (shortest first) that contain the importer
    bool self_among_ancestors;
  };
  // For names[19], ancestors names[0] to names[18] (19 of them) contain it, names[19] is the
  // importer itself and is skipped, and names[20] to names[22] are dependencies. The importer
  // "p0.p1.p2.q" is not in the index, but names[0] to names[2] still contain it.
  const std::vector<DeepCase> cases = {
      {"importer in the index, 20 parts deep", names[19], 19, true},
      {"importer outside the index", names[2] + ".q", 3, false},
      {"importer in no package", "elsewhere", 0, false},
  };
  for (const DeepCase& c : cases) {
    ResolveContext context;
    const std::vector<RawImport> imports = {imp({names.back().c_str()}, 7)};
    FileResolution got = resolve_file(c.importer, imports, index, context);
    Deps deps, suppressed;
    // EXPECT_EQ below compares without sorting, so this also checks the shortest-first order that
    // the recursion in emit_ancestors produces.
    for (size_t k = 0; k + 1 < names.size(); ++k) {
      if (k < c.containing) {
        suppressed.emplace_back(c.importer, names[k], 7);
      } else if (!(c.self_among_ancestors && k == c.containing)) {
        deps.emplace_back(c.importer, names[k], 7);
      }
    }
    // The direct edge always comes last, after every ancestor.
    deps.emplace_back(c.importer, names.back(), 7);
    EXPECT_EQ(named(index, c.importer, got.deps), deps) << c.what;
    EXPECT_EQ(named(index, c.importer, got.suppressed), suppressed) << c.what;
  }
}

// This exercises the full merge: a failed file, a file with an empty import list, an __init__
// importer, and imports repeated on the same line.
TEST(ResolveParsed, MergesSortsAndDeduplicates) {
  DiscoveryResult discovery;
  discovery.roots.push_back(SourceRoot{"src",
                                       {
                                           PythonFile{"src/lib/x.py", "lib.x"},
                                           PythonFile{"src/pkg/__init__.py", "pkg"},
                                           PythonFile{"src/pkg/a.py", "pkg.a"},
                                           PythonFile{"src/pkg/b.py", "pkg.b"},
                                           PythonFile{"src/pkg/broken.py", "pkg.broken"},
                                       }});
  ModuleIndex index = ModuleIndex::from_discovery(discovery);
  const auto& f = discovery.roots[0].files;
  std::vector<ParsedFile> parsed(5);
  for (size_t i = 0; i < 5; ++i) parsed[i].file = &f[i];
  parsed[0].imports = {from(0, "pkg", {"a", "b"}, 1), imp({"pkg.broken", "os"}, 2), imp({"os"}, 2)};
  parsed[1].imports = {from(1, std::nullopt, {"a"}, 1), from(1, "a", {"thing"}, 1)};
  // The two line-3 imports give identical records, pkg.a to pkg.b and the withheld pkg, which the
  // merge keeps once each.
  parsed[2].imports = {imp({"pkg.b"}, 3), imp({"pkg.b"}, 3), imp({"pkg.b"}, 9)};
  // An empty list still gets a slot with its module id, but produces no records.
  parsed[3].imports = std::vector<RawImport>{};
  parsed[4].failure = FileFailure{FileFailure::Kind::ParseError, "invalid Python syntax: x"};

  Config config;
  config.resolve.include_self_ancestor_init = true;  // the withheld edges are kept only for it
  // run_context keeps withheld edges only because include_self_ancestor_init was set above.
  ResolveResult got = resolve_parsed(parsed, index, config, UnresolvedList::Keep);
  Deps want_deps = {
      {"lib.x", "pkg", 1},   {"lib.x", "pkg", 2},        {"lib.x", "pkg.a", 1},
      {"lib.x", "pkg.b", 1}, {"lib.x", "pkg.broken", 2},  // a failed file is still a module
      {"pkg", "pkg.a", 1},  // is_init from the path: "." is pkg itself
      {"pkg.a", "pkg.b", 3}, {"pkg.a", "pkg.b", 9},
  };
  EXPECT_EQ(named(index, got.deps), want_deps);
  EXPECT_EQ(named(index, got.unresolved), (Unresolved{{"lib.x", "os"}}));
  // lib.x lies outside pkg and the pkg __init__ is pkg itself, so only pkg.a withholds an edge,
  // once per distinct line.
  EXPECT_EQ(named(index, got.suppressed), (Suppressed{{"pkg.a", "pkg", 3}, {"pkg.a", "pkg", 9}}));

  // Without the restoration nothing reads the withheld edges; the rest stays.
  config.resolve.include_self_ancestor_init = false;
  ResolveResult without = resolve_parsed(parsed, index, config, UnresolvedList::Keep);
  EXPECT_TRUE(without.suppressed.empty());
  EXPECT_EQ(without.deps, got.deps);
  EXPECT_EQ(without.unresolved, got.unresolved);

  // Without the verbose listing nothing reads the unresolved imports.
  ResolveResult quiet = resolve_parsed(parsed, index, config, UnresolvedList::Skip);
  // UnresolvedList::Skip leaves the other lists unchanged, so only the unresolved list is empty.
  EXPECT_TRUE(quiet.unresolved.empty());
  EXPECT_EQ(quiet.deps, got.deps);
  EXPECT_EQ(quiet.suppressed, without.suppressed);

  config.resolve.include_self_ancestor_init = true;
  config.resolve.include_ancestor_init = false;
  got = resolve_parsed(parsed, index, config, UnresolvedList::Keep);
  EXPECT_TRUE(got.suppressed.empty());
  EXPECT_EQ(got.deps.size(), 6u);
}

// The files are listed out of name order. Each imports z, which resolves, and q, which does not,
// so there is exactly one dependency per file, and the importers must come out in name order.
// "a.b" sorts between "a" and "ab" because '.' is below 'b'. The non-ASCII name sorts last because
// its first byte is above every ASCII byte.
TEST(ResolveParsed, TextsSortByteByByte) {
  DiscoveryResult discovery;
  discovery.roots.push_back(
      SourceRoot{"",
                 {PythonFile{"z.py", "z"}, PythonFile{"a.py", "a"}, PythonFile{"ab.py", "ab"},
                  PythonFile{"a/b.py", "a.b"}, PythonFile{"\xC3\xA9.py", "\xC3\xA9"}}});
  ModuleIndex index = ModuleIndex::from_discovery(discovery);
  std::vector<ParsedFile> parsed(5);
  for (size_t i = 0; i < 5; ++i) {
    parsed[i].file = &discovery.roots[0].files[i];
    parsed[i].imports = {imp({"z", "q"}, 1)};
  }
  ResolveResult got = resolve_parsed(parsed, index, Config{}, UnresolvedList::Keep);
  std::vector<std::string> froms;
  for (const auto& d : got.deps) froms.emplace_back(index.name(d.from));
  EXPECT_EQ(froms, (std::vector<std::string>{"a", "a.b", "ab", "z", "\xC3\xA9"}));
}

// Two roots define "a.b", once as a module and once as a package: one name. The root __init__ has
// the empty name, which gets an id but is not contained, so size is 3 and id_count is 4. "a" has
// no file and so no entry, and lookups are case-sensitive.
TEST(ModuleIndex, FromDiscovery) {
  DiscoveryResult discovery;
  discovery.roots.push_back(
      SourceRoot{"src",
                 {PythonFile{"src/__init__.py", ""}, PythonFile{"src/pkg/__init__.py", "pkg"},
                  PythonFile{"src/pkg/mod.py", "pkg.mod"}, PythonFile{"src/a/b.py", "a.b"}}});
  discovery.roots.push_back(SourceRoot{"lib", {PythonFile{"lib/a/b/__init__.py", "a.b"}}});
  ModuleIndex index = ModuleIndex::from_discovery(discovery);
  EXPECT_EQ(index.size(), 3u);
  EXPECT_EQ(index.id_count(), 4u);  // the empty name has an id of its own
  // Ids run in strictly increasing name order, which merge_slots relies on to lay out modules
  // without a global sort.
  for (uint32_t id = 1; id < index.id_count(); ++id) EXPECT_LT(index.name(id - 1), index.name(id));
  EXPECT_TRUE(index.contains("pkg"));
  EXPECT_TRUE(index.contains("pkg.mod"));
  EXPECT_TRUE(index.contains("a.b"));
  EXPECT_FALSE(index.contains(""));
  EXPECT_FALSE(index.contains("a"));
  EXPECT_FALSE(index.contains("PKG"));
  EXPECT_FALSE(ModuleIndex{}.contains("pkg"));
}

TEST(ModuleIndex, FindsWholeNamesWhateverTheirFirstPart) {
  // Names whose first parts interleave in name order ("a-b" sorts between "a"
  // and "a.c"), a name without a dot, and one that starts with a dot.
  ModuleIndex index = index_of({"a", "a-b.x", "a.c", "b.d.e", ".hidden", "solo"});
  for (const char* name : {"a", "a-b.x", "a.c", "b.d.e", ".hidden", "solo"})
    EXPECT_NE(index.find(name), kNoModule) << name;
  for (const char* name : {"a-b", "b", "b.d", "a.c.d", "x.a", ".", ".h", "sol", "solo.x", "os"})
    EXPECT_EQ(index.find(name), kNoModule) << name;
}

// "p{n % 5}.m{n}", built by appending (g++ 12 warns falsely on "p" + text).
std::string synthetic_module(int n) {
  // For example, n = 12 gives "p2.m12".
  std::string m("p");
  m += std::to_string(n % 5);
  m += ".m";
  m += std::to_string(n);
  return m;
}

// Many files resolved on pools of different sizes give identical results,
// equal to every file's records merged by one plain sort. Some module names
// have two files (a second root repeats every seventh module), whose records
// are merged as one module's.
TEST(ResolveParsed, SameResultForAnyPoolSize) {
  // A fixed seed keeps the imports, and so the expected lists, the same from run to run.
  std::mt19937 rng(7);
  DiscoveryResult discovery;
  SourceRoot root, again;
  // There are 400 modules, and every seventh (i = 0, 7, ..., 399; 58 of them) gets a second file
  // under lib, so those modules have two slots to merge. Only p1 gets an __init__ and so becomes a
  // module of its own.
  for (int i = 0; i < 400; ++i) {
    std::string m = synthetic_module(i);
    root.files.push_back(PythonFile{"src/" + m + ".py", m});
    if (i % 7 == 0) again.files.push_back(PythonFile{"lib/" + m + ".py", m});
  }
  root.files.push_back(PythonFile{"src/p1/__init__.py", "p1"});
  discovery.roots = {root, again};
  ModuleIndex index = ModuleIndex::from_discovery(discovery);
  std::vector<const PythonFile*> files;
  for (const SourceRoot& r : discovery.roots) {
    for (const PythonFile& file : r.files) files.push_back(&file);
  }
  std::vector<ParsedFile> parsed(files.size());
  for (size_t i = 0; i < parsed.size(); ++i) {
    parsed[i].file = files[i];
    std::vector<RawImport> imports;
    for (int k = 0; k < 8; ++k) {
      // Values from 400 to 449 name no file, so some imports stay unresolved and
      // reference.unresolved is never empty.
      int t = static_cast<int>(rng() % 450);
      std::string target = synthetic_module(t);
      uint32_t line = static_cast<uint32_t>(rng() % 4 + 1);
      RawImport r = imp({}, line);
      r.names.push_back({target, std::nullopt});
      imports.push_back(r);
      // from() takes C strings, so the tail of the target's name is pushed afterwards. The
      // relative import looks for it in the importer's own package, where it may or may not exist.
      imports.push_back(from(1, std::nullopt, {}, line));
      imports.back().names.push_back({target.substr(target.find('.') + 1), std::nullopt});
    }
    parsed[i].imports = std::move(imports);
  }
  Config config;
  config.resolve.include_self_ancestor_init = true;
  ResolveResult reference;
  {
    // The single-thread run is the reference that every larger pool must reproduce exactly.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    reference = resolve_parsed(parsed, index, config, UnresolvedList::Keep);
  }
  ASSERT_FALSE(reference.deps.empty());
  ASSERT_FALSE(reference.unresolved.empty());
  ASSERT_FALSE(reference.suppressed.empty());

  Deps deps, suppressed;
  Unresolved unresolved;
  for (const ParsedFile& file : parsed) {
    ResolveContext context;
    // This mirrors what resolve_into_slot does, so each per-file result matches what the file's
    // slot would hold.
    context.is_init = is_init_path(file.file->path);
    std::string_view module = file.file->module;
    FileResolution one = resolve_file(module, *file.imports, index, context);
    for (const Edge& e : named(index, module, one.deps)) deps.push_back(e);
    for (const Edge& e : named(index, module, one.suppressed)) suppressed.push_back(e);
    for (const std::string& text : one.unresolved) unresolved.emplace_back(module, text);
  }
  // Names sort like ids, so a plain sort and unique over name tuples must equal merge_slots'
  // grouped sort.
  auto sort_unique = [](auto v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  EXPECT_EQ(named(index, reference.deps), sort_unique(deps));
  EXPECT_EQ(named(index, reference.suppressed), sort_unique(suppressed));
  EXPECT_EQ(named(index, reference.unresolved), sort_unique(unresolved));

  // Each size is run three times, because scheduling, and so the order in which slots fill, varies
  // between runs.
  for (size_t workers : {2, 4, 8}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, workers);
    for (int repeat = 0; repeat < 3; ++repeat) {
      ResolveResult got = resolve_parsed(parsed, index, config, UnresolvedList::Keep);
      EXPECT_EQ(got.deps, reference.deps);
      EXPECT_EQ(got.unresolved, reference.unresolved);
      EXPECT_EQ(got.suppressed, reference.suppressed);
    }
  }
}

// Discovery, parsing and resolution wired together on a small project.
TEST(ResolveParsed, OnADiscoveredTree) {
  // In app.a, import app.b withholds app, which contains app.a. In app.b, "from .. import top"
  // drops both parts and gives target "" and then top. top.py does not parse, so its star import
  // adds nothing.
  testing::TestTree tree;
  tree.write("src/app/__init__.py", "from . import a\n");
  tree.write("src/app/a.py", "import os\nimport app.b\n");
  tree.write("src/app/b.py", "\n\nfrom app import a\nfrom .. import top\n");
  tree.write("src/top.py", "from .app import *\ndef f(:\n");
  Config config = Config::built_in();  // source root "src"
  Result<DiscoveryResult, DiscoveryError> found = discover(config, tree.root());
  ASSERT_TRUE(found.ok()) << to_string(found.error());
  const DiscoveryResult& discovery = found.value();
  ModuleIndex index = ModuleIndex::from_discovery(discovery);
  std::vector<ParsedFile> parsed = parse_all(discovery, config.parse, tree.root());
  // This is set after discovery and parsing, since only run_context reads it.
  config.resolve.include_self_ancestor_init = true;
  ResolveResult got = resolve_parsed(parsed, index, config, UnresolvedList::Keep);
  EXPECT_EQ(
      named(index, got.deps),
      (Deps{
          {"app", "app.a", 1}, {"app.a", "app.b", 2}, {"app.b", "app.a", 3}, {"app.b", "top", 4}}));
  EXPECT_EQ(named(index, got.unresolved), (Unresolved{{"app.a", "os"}}));
  EXPECT_EQ(named(index, got.suppressed), (Suppressed{{"app.a", "app", 2}, {"app.b", "app", 3}}));
}

// Resolving each file on the worker that parsed it, and dropping its list
// there, merges to what resolving the kept lists afterwards gives, on any
// pool size: failed files, repeated imports and one module with a file in
// each of two roots included.
TEST(ResolveParsed, InTheParsingWorkersAsAfterwards) {
  // Two files, src/shared.py and lib/shared.py, share the module "shared", so their records are
  // merged as one group.
  testing::TestTree tree;
  const std::pair<const char*, const char*> files[] = {
      {"src/app/__init__.py", "from . import a\nfrom . import a\n"},
      {"src/app/a.py", "import os\nimport app.b\nimport app.b\nimport shared\n"},
      {"src/app/b.py", "from app import a\nfrom .. import top\nimport sys\n"},
      {"src/top.py", "from .app import *\ndef f(:\n"},  // does not parse
      {"src/latin.py", "x = '\xE9'\n"},                 // not UTF-8
      {"src/shared.py", "import app.a\nimport app\n"},
      {"lib/shared.py", "import top\nimport app.b\nimport zlib\n"},
  };
  for (const auto& [path, text] : files) tree.write(path, text);
  Config config = Config::built_in();
  config.source_roots = {"src", "lib"};
  config.resolve.include_self_ancestor_init = true;
  Result<DiscoveryResult, DiscoveryError> found = discover(config, tree.root());
  ASSERT_TRUE(found.ok()) << to_string(found.error());
  const DiscoveryResult& discovery = found.value();
  ModuleIndex index = ModuleIndex::from_discovery(discovery);
  std::vector<ParsedFile> kept = parse_all(discovery, config.parse, tree.root());
  const ResolveResult want = resolve_parsed(kept, index, config, UnresolvedList::Keep);
  ASSERT_FALSE(want.suppressed.empty());
  ASSERT_FALSE(want.unresolved.empty());

  // The context is built once, before the pools, and shared by every consume call of every run.
  const ResolveContext context = run_context(config, UnresolvedList::Keep);
  for (size_t workers : {1, 3, 8}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, workers);
    std::vector<FileSlot> slots(kept.size());
    std::vector<const PythonFile*> consumed(kept.size());
    ImportSink sink;
    // consume is called with the file's index into the result. It writes only slots[i] (and
    // consumed[i]), so calls from different workers never touch the same slot.
    sink.consume = [&](size_t i, const PythonFile& file, std::span<const RawImport> imports) {
      consumed[i] = &file;
      resolve_into_slot(file, imports, index, context, &slots[i]);
    };
    // With keep off, each list is dropped once consumed, which is why every returned imports field
    // is expected empty below.
    sink.keep = false;
    std::vector<ParsedFile> parsed = parse_all(discovery, config.parse, tree.root(), nullptr, sink);
    // Merging after parse_all returns means every consume call has finished before merge_slots
    // reads the slots.
    ResolveResult got = merge_slots(std::move(slots), index);
    EXPECT_EQ(got.deps, want.deps);
    EXPECT_EQ(got.unresolved, want.unresolved);
    EXPECT_EQ(got.suppressed, want.suppressed);
    ASSERT_EQ(parsed.size(), kept.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_FALSE(parsed[i].imports) << i;
      EXPECT_EQ(parsed[i].failure, kept[i].failure) << i;
      // Each list went to its own file's slot, and only the parsed ones.
      EXPECT_EQ(consumed[i], kept[i].failure ? nullptr : kept[i].file) << i;
      EXPECT_EQ(extract_event(parsed[i]).kind, extract_event(kept[i]).kind) << i;
    }
  }
}

}  // namespace
}  // namespace gyx
