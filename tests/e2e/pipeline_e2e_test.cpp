// The analysis pipeline as the user sees it: the verbose listings, the
// per-file warnings, modules defined twice and exclusions.
#include <gtest/gtest.h>

#include "config/config_fixture_test.h"
#include "harness.h"
#include "output/json_fixture_test.h"

namespace gyx::e2e {
namespace {

// `text` with each `from` replaced by its `to` (each must occur).
std::string edited(std::string text,
                   std::initializer_list<std::pair<std::string, std::string>> edits) {
  // Each edit replaces only the first occurrence of its from string. Edits apply in order, so a
  // later edit sees the text left by the earlier ones.
  for (const auto& [from, to] : edits) {
    size_t at = text.find(from);
    // A missing from string records a test failure without stopping, and that edit leaves the text
    // unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// The dump of a configuration that differs from the built-in one only in its
// source roots (given as the dump's lines for them).
std::string dump_with_roots(const std::string& roots) {
  // Replaces the built-in dump's single "src" entry line with the given lines and appends the
  // newline that follows the dump in verbose output. Passing the same line back, as the first case
  // does, leaves the dump as built.
  return edited(testing::built_in_config_dump(), {{"        \"src\",\n", roots}}) + "\n";
}

TEST(E2ePipeline, VerboseListing) {
  // a.py imports os.path, which is not a project module, and its sibling b. b.py names pkg.a
  // twice, once via ..pkg and once via import pkg.a, and names itself via "b as c".
  const Files project = {
      {"src/pkg/__init__.py", ""},
      {"src/pkg/a.py", "import os.path as p\nfrom . import b\n"},
      {"src/pkg/b.py", "from ..pkg import a, b as c\nimport pkg.a\n"},
      {"src/plain.py", "x = 1\n"},
  };
  const Case cases[] = {
      {"every listing in order",
       project,
       {"--verbose"},
       "no gyx.toml found, using defaults\n" + dump_with_roots("        \"src\",\n") +
           "\nsource root: <ROOT>/src (4 files)\n"
           "  src/pkg/__init__.py -> pkg\n"
           "  src/pkg/a.py -> pkg.a\n"
           "  src/pkg/b.py -> pkg.b\n"
           "  src/plain.py -> plain\n"
           "\ntotal: 4 Python files\n"
           "\n--- imports ---\n"
           "project root: <ROOT>\n"
           "\n  pkg.a:\n"
           "    import  (os.path)\n"
           "    from   . (b)\n"
           "\n  pkg.b:\n"
           "    from   ..pkg (a, b)\n"
           "    import  (pkg.a)\n"
           "\n--- resolved first-party dependencies (4) ---\n"
           "  pkg.a -> pkg.b\n"
           "  pkg.b -> pkg.a\n"
           "  pkg.b -> pkg.a\n"
           "  pkg.b -> pkg.b\n"
           "\n--- unresolved imports (1) ---\n"
           "  pkg.a -> os.path\n"
           "\n--- dependency graph ---\n\n"
           "src/pkg/__init__.py\n"
           "src/pkg/a.py\n"
           "  -> src/pkg/b.py\n"
           "src/pkg/b.py\n"
           "  -> src/pkg/a.py\n"
           "  -> src/pkg/b.py\n"
           "src/plain.py\n"
           "\n--- dependency cycles (1) ---\n"
           "\npackage: pkg (1 cycle)\n"
           "\ncycle 1 (2 files)\n"
           "  src/pkg/a.py (import at line 2)\n"
           "  src/pkg/b.py (imports at lines 1, 2)\n",
       "",
       0},
      {"empty roots and a bare --config name",
       {{"gyx.toml", "source-roots = [\"src\", \"lib/\"]\n"}, {"src/", ""}, {"lib/", ""}},
       {"-v", "--config", "gyx.toml"},
       "found config: gyx.toml\n" + dump_with_roots("        \"src\",\n        \"lib/\",\n") +
           "\nsource root: src (0 files)\n"
           "\nsource root: lib/ (0 files)\n"
           "\ntotal: 0 Python files\n"
           "\n--- imports ---\n"
           "project root: \n"
           "\n--- resolved first-party dependencies (0) ---\n"
           "\n--- unresolved imports (0) ---\n"
           "\n--- dependency graph ---\n\n"
           "\n--- dependency cycles (0) ---\n",
       "",
       0},
      {"the dump shows the overrides and only the file's exclude list",
       {{"gyx.toml", "source-roots = [\"src\"]\nexclude = [\"a\"]\n"}, {"src/", ""}},
       {"-v", "--config", "gyx.toml", "--max-cycles", "3", "--local-imports", "--exclude", "b",
        "--no-include-ancestor-init"},
       "found config: gyx.toml\n" +
           edited(dump_with_roots("        \"src\",\n"),
                  {{"local_imports: false", "local_imports: true"},
                   {"include_ancestor_init: true", "include_ancestor_init: false"},
                   {"max_cycles: None", "max_cycles: Some(\n            3,\n        )"},
                   {"exclude: []", "exclude: [\n        \"a\",\n    ]"}}) +
           "\nsource root: src (0 files)\n\ntotal: 0 Python files\n\n--- imports ---\nproject "
           "root: \n"
           "\n--- resolved first-party dependencies (0) ---\n\n--- unresolved imports (0) ---\n"
           "\n--- dependency graph ---\n\n\n--- dependency cycles (0) ---\n",
       "warning: exclude path 'a' matched no first-party files\n"
       "warning: exclude path 'b' matched no first-party files\n",
       0},
  };
  run_cases(cases);
}

// src/p/child.py imports a sibling, which makes it depend on its own package
// src/p/__init__.py: an edge withheld unless asked for.
const Files kSelfAncestor = {
    {"src/p/__init__.py", "import p.child\n"},
    {"src/p/child.py", "\nimport p.other\n"},
    {"src/p/other.py", ""},
};

// Byte offsets: in b.py, "import a\n" is 9 bytes and "def " is 4 more, so '(' sits at offset 13.
// In c.py, "import b  # " is 12 bytes, putting \xff at offset 12. The two broken files contribute
// no imports but remain nodes. So a -> b closes no cycle, and b.py can still be traced.
TEST(E2ePipeline, StepsAndWarnings) {
  // Also covered: a module defined by two roots warns with both files in path order, and an
  // unmatched exclude value that names a file under a source root gets a hint. child.py's withheld
  // edge points to p/__init__.py, which imports p.child. Only --include-self-ancestor-init, with
  // ancestor edges still enabled, restores that edge and forms cycle 1. Excluding files keeps any
  // that a kept file imports: c.py imports a, and a imports b, so the a/b cycle is still reported.
  const Case cases[] = {
      {"files that cannot be read or parsed are warned about in discovery order, and stay nodes",
       {{"src/a.py", "import b\n"},
        {"src/b.py", "import a\ndef (:\n"},
        {"src/c.py", "import b  # \xff\n"}},
       {"--trace", "src/b.py"},
       "\n--- dependency cycles (0) ---\n\n--- cycle impact ---\n\ntrace: src/b.py (file)\n"
       "  not impacted by any cycle\n",
       "  warning: parse error in b: invalid Python syntax: '(' was never closed at byte offset "
       "13\n"
       "  warning: could not read <ROOT>/src/c.py: invalid UTF-8 at byte offset 12\n",
       0},
      {"a module defined twice, also in JSON mode",
       {{"gyx.toml", "source-roots = [\"src\", \"lib\"]\n"},
        {"src/a/b.py", ""},
        {"lib/a/b.py", ""}},
       {"--format", "json"},
       gyx::testing::no_cycles_output(),
       "warning: module 'a.b' is defined by multiple files: lib/a/b.py, src/a/b.py\n",
       0},
      {"a withheld ancestor edge that closes a cycle is put back on request",
       kSelfAncestor,
       {"--include-self-ancestor-init"},
       "\n--- dependency cycles (1) ---\n\npackage: p (1 cycle)\n\ncycle 1 (2 files)\n"
       "  src/p/__init__.py (import at line 1)\n  src/p/child.py (import at line 2)\n",
       "",
       0},
      {"and stays withheld by default",
       kSelfAncestor,
       {},
       "\n--- dependency cycles (0) ---\n",
       "",
       0},
      {"or without ancestor edges",
       kSelfAncestor,
       {"--include-self-ancestor-init", "--no-include-ancestor-init"},
       "\n--- dependency cycles (0) ---\n",
       "warning: --include-self-ancestor-init / [resolve] include-self-ancestor-init has no effect "
       "when "
       "include-ancestor-init is disabled\n",
       0},
      {"an excluded file that a kept file imports stays",
       {{"src/a.py", "import b\n"}, {"src/b.py", "import a\n"}, {"src/c.py", "import a\n"}},
       {"--exclude", "src/a.py,src/b.py"},
       "\n--- dependency cycles (1) ---\n\n(root-level) (1 cycle)\n\ncycle 1 (2 files)\n"
       "  src/a.py (import at line 1)\n  src/b.py (import at line 1)\n",
       "",
       0},
      {"excluding every file of a cycle that nothing else imports removes it",
       {{"src/a.py", "import b\n"}, {"src/b.py", "import a\n"}, {"src/c.py", ""}},
       {"--exclude", "src/a.py", "--exclude", "src/b.py"},
       "\n--- dependency cycles (0) ---\n",
       "",
       0},
      {"an exclude value under a source root gets the hint",
       {{"src/a.py", ""}},
       {"--exclude", "a.py"},
       "\n--- dependency cycles (0) ---\n",
       "warning: 'a.py' matched no files; paths are project-root-relative in 0.6.0 \u2014 did you "
       "mean "
       "'src/a.py'?\n"
       "warning: exclude path 'a.py' matched no first-party files\n",
       0},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace gyx::e2e
