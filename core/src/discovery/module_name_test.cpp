/*
 * Table tests of the Python file-name check and of module naming, covering extension edge cases,
 * __init__ handling, dots read as levels, and paths that are not UTF-8.
 */
#include "discovery/module_name.h"

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(ModuleName, PythonFileNames) {
  struct Case {
    const char* name;
    bool python;
  } cases[] = {
      {"a.py", true},   {"a.tar.py", true}, {"..py", true},  {"__init__.py", true},
      {".py", false},   {"a.pyi", false},   {"A.PY", false}, {"a.Py", false},
      {"a.py~", false}, {"py", false},      {"a.", false},   {"a.py.bak", false},
  };
  // The extension must be exactly "py": "..py" counts because its last dot is not the first
  // character, while ".py" and "a." do not.
  for (const auto& c : cases) EXPECT_EQ(is_python_file_name(c.name), c.python) << c.name;
}

TEST(ModuleName, ForPath) {
  struct Case {
    const char* relative;
    const char* module;
  } cases[] = {
      {"pkg/mod.py", "pkg.mod"},
      {"pkg/__init__.py", "pkg"},
      {"pkg/sub/__init__.py", "pkg.sub"},
      {"__init__.py", ""},
      {"mod.py", "mod"},
      {"a.b/c.py", "a.b.c"},  // dots in directory names read as levels
      {"a/b.c.py", "a.b.c"},
      {"__init__/x.py", "__init__.x"},  // only a last component is dropped
      {"b.tar.py", "b.tar"},
      {".hidden/x.py", ".hidden.x"},
      {"a-b/c d.py", "a-b.c d"},  // no identifier check
      {"caf\xC3\xA9/m.py", "caf\xC3\xA9.m"},
      {"x/__init__.pyi", "x"},             // any extension is removed
      {".venv/lib/.py", ".venv.lib..py"},  // ".py" has no extension
  };
  for (const auto& c : cases) {
    auto got = module_name_for_path(c.relative);
    // ASSERT ends the test at the first path with no name, before the optional is dereferenced.
    ASSERT_TRUE(got.has_value()) << c.relative;
    EXPECT_EQ(*got, c.module) << c.relative;
  }
}

TEST(ModuleName, NotUtf8HasNoName) {
  // Each path holds bytes that the UTF-8 check rejects, so no name is produced.
  EXPECT_FALSE(module_name_for_path("bad\xFF/x.py").has_value());
  EXPECT_FALSE(module_name_for_path("\xC0\xAF.py").has_value());
}

}  // namespace
}  // namespace gyx
