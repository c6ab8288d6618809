/*
 * Checks verbose_import_line against exact strings for each kind, for relative levels with and
 * without a module, and for a star import, with aliases given but not printed; then checks that an
 * empty block is empty.
 */
#include "main/verbose.h"

#include <gtest/gtest.h>

namespace gyx {
namespace {

// Sets only the four fields the cases vary, so each case fits on one line.
RawImport make(ImportKind kind, std::optional<std::string> module, uint32_t level,
               ImportedNames names) {
  RawImport r;
  r.kind = kind;
  r.module = std::move(module);
  r.level = level;
  r.names = std::move(names);
  return r;
}

TEST(VerboseImportLine, KindsLevelsAndNames) {
  struct Case {
    RawImport import;
    std::string want;
  };
  const Case cases[] = {
      {make(ImportKind::Import, std::nullopt, 0, {{"os.path", "p"}}), "    import  (os.path)\n"},
      {make(ImportKind::From, "pkg", 2, {{"a", std::nullopt}, {"b", "c"}}),
       "    from   ..pkg (a, b)\n"},
      {make(ImportKind::From, std::nullopt, 1, {{"x", std::nullopt}}), "    from   . (x)\n"},
      {make(ImportKind::From, "m", 0, {{"*", std::nullopt}}), "    from   m (*)\n"},
      {make(ImportKind::String, std::nullopt, 0, {{"a.b.c", std::nullopt}}),
       "    string  (a.b.c)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(verbose_import_line(c.import), c.want);
  // Empty, not a bare header line.
  EXPECT_EQ(verbose_import_block("m", {}), "");
}

}  // namespace
}  // namespace gyx
