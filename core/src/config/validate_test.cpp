/*
 * Checks the configuration rules in two ways. Source-root overlap is tested directly, on a
 * built-in configuration with only its roots replaced. Every other check runs through
 * Config::from_toml, where the first failing check must come back as a Validation error with its
 * exact message. The cases pin how roots are normalised (blanks, backslashes, trailing slashes,
 * "."), which root a message names, the order of the checks and of entries within one list, and
 * which relative forms pass.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"

namespace gyx {
namespace {

// Roots are compared after normalising and sorting, so the first failing pair in sorted order is
// reported, not the first in list order. For example, {"a/b", "a", "b", "b"} sorts to a, a/b, b,
// b, so "a" before "a/b" fails before the duplicate "b" is reached. Both "." and "/" normalise to
// the empty text, which is a prefix of any root starting with '/'; hence "'.' is a prefix of
// '/abs'".
TEST(ValidateSourceRoots, OverlapRules) {
  const char* dup = "source roots must not overlap: duplicate source root ";
  const char* prefix = "source roots must not overlap: ";
  struct Case {
    std::vector<std::string> roots;
    std::optional<std::string> want;
  } cases[] = {
      {{}, std::nullopt},
      {{"src"}, std::nullopt},
      {{"/opt/src"}, std::nullopt},  // absolute roots are not tested
      {{""}, std::nullopt},          // nor empty ones
      {{"src", "lib"}, std::nullopt},
      {{"src", "src/"}, std::string(dup) + "'src'"},  // earlier entry in list order
      {{"src/", "src"}, std::string(dup) + "'src/'"},
      {{"src", "src//"}, std::string(dup) + "'src'"},
      {{"src\\", "src"}, std::string(dup) + "'src\\'"},
      {{" src ", "src"}, std::string(dup) + "' src '"},                  // shown with its blanks
      {{"\xc2\xa0src\t", "src"}, std::string(dup) + "'\xc2\xa0src\t'"},  // Unicode white space
      {{"src/app", "src"}, std::string(prefix) + "'src' is a prefix of 'src/app'"},
      {{"src", "src\\app"}, std::string(prefix) + "'src' is a prefix of 'src\\app'"},
      {{"lib", "lib-extra", "lib/sub"}, std::string(prefix) + "'lib' is a prefix of 'lib/sub'"},
      {{"a/b", "a", "b", "b"}, std::string(prefix) + "'a' is a prefix of 'a/b'"},
      {{"b", "b", "a/b", "a"}, std::string(prefix) + "'a' is a prefix of 'a/b'"},
      {{"./src", "src"}, std::nullopt},
      {{".", "src"}, std::nullopt},
      {{".", "./"}, std::string(dup) + "'.'"},
      {{"/", "."}, std::string(dup) + "'/'"},
      {{"  ", "."}, std::string(dup) + "'  '"},
      {{".", "/abs"}, std::string(prefix) + "'.' is a prefix of '/abs'"},
      {{"srcx", "src"}, std::nullopt},
      {{"a/b/c", "x", "a/b"}, std::string(prefix) + "'a/b' is a prefix of 'a/b/c'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.roots));
    // Only the roots are replaced on the built-in configuration, so the overlap rules alone decide
    // the outcome.
    Config config = Config::built_in();
    config.source_roots = c.roots;
    Status<std::string> valid = config.validate_source_roots();
    // A passing check maps to no message, so both outcomes compare against the one optional field.
    EXPECT_EQ(valid.ok() ? std::nullopt : std::optional(valid.error()), c.want);
  }
}

// The checks through the loader, which also proves their order.
TEST(Validate, ChecksInOrderWithExactMessages) {
  // Every text sets source-roots to an empty list, which the overlap check always passes, so each
  // later check can be reached. A text that breaks two checks expects the earlier check's message,
  // and within one list the first bad entry in list order wins.
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"source-roots = [\"a\", \"a/b\"]\n[cycles]\nmin-scc-size = 0",
       "source roots must not overlap: 'a' is a prefix of 'a/b'"},
      {"source-roots = []\n[cycles]\nmin-scc-size = 0", "min-scc-size must be at least 1"},
      {"source-roots = []\n[cycles]\nmin-scc-size = 0\nmax-scc-size = 0",
       "min-scc-size must be at least 1"},
      {"source-roots = []\n[cycles]\nmax-scc-size = 0", "max-scc-size must be at least 1"},
      {"source-roots = []\n[cycles]\nmin-scc-size = 3\nmax-scc-size = 2",
       "max-scc-size must be greater than or equal to min-scc-size"},
      {"source-roots = []\n[[cycles.ignore]]\nfiles = []",
       "[[cycles.ignore]] entry must have at least one file"},
      {"source-roots = []\n[[cycles.ignore]]\nfiles = [\"a\"]\n[[cycles.ignore]]\nfiles = []",
       "[[cycles.ignore]] entry must have at least one file"},
      {"source-roots = []\n[cycles]\ncyclic-files = [\"  \"]",
       "cyclic-files entry must not be empty"},
      {"source-roots = []\n[cycles]\ncyclic-files = [\"\", \"/x\"]",
       "cyclic-files entry must not be empty"},
      {"source-roots = []\n[cycles]\ncyclic-files = [\"/x\", \"\"]",
       "cyclic-files entry must be a relative path, got absolute: /x"},
      {"source-roots = []\n[cycles]\nmin-scc-size = 0\ncyclic-files = [\"\"]",
       "min-scc-size must be at least 1"},
      {"source-roots = []\nexclude = [\"/abs/x\"]",
       "exclude entry must be a relative path, got absolute: /abs/x"},
      {"source-roots = []\nexclude = ['C:\\work']",
       "exclude entry must be a relative path, got absolute: C:\\work"},
      {"source-roots = []\nexclude = ['\\\\server\\share']",
       "exclude entry must be a relative path, got absolute: \\\\server\\share"},
      {"source-roots = []\nexclude = ['c:foo']",
       "exclude entry must be a relative path, got absolute: c:foo"},
      {"source-roots = []\nexclude = ['  /x ']",
       "exclude entry must be a relative path, got absolute:   /x "},
      {"source-roots = []\nexclude = [\"\\u3000\"]", "exclude entry must not be empty"},
      {"source-roots = []\nexclude = [\"ok\"]\n[cycles]\nignore-dirs = [\"\"]",
       "ignore-dirs entry must not be empty"},
      {"source-roots = []\n[cycles]\nignore-dirs = [\"a:/b\"]",
       "ignore-dirs entry must be a relative path, got absolute: a:/b"},
      {"source-roots = []\nexclude = [\"\"]\n[cycles]\ncyclic-files = [\"/x\"]\nignore-dirs = "
       "[\"\"]",
       "cyclic-files entry must be a relative path, got absolute: /x"},
      {"source-roots = []\nexclude = [\"\"]\n[cycles]\nignore-dirs = [\"/x\"]",
       "exclude entry must not be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Single-quoted TOML strings keep backslashes, so 'C:\\work' reaches the check as C:\work and
    // '\\\\server\\share' as \\server\share. Once '\' reads as '/', the first fails by the colon
    // before its first separator and the second by its leading '/'.
    Result<Config, ConfigError> loaded = Config::from_toml(c.text);
    ASSERT_FALSE(loaded.ok());
    const ConfigError& error = loaded.error();
    EXPECT_EQ(error.kind, ConfigError::Kind::Validation);
    EXPECT_EQ(error.validation, c.want);
    // A validation error prints as its bare message, with no prefix added.
    EXPECT_EQ(error.to_string(), c.want);
  }
}

TEST(Validate, RelativeEntriesPass) {
  Config config = Config::built_in();
  // "a/b:c" passes because its colon comes after the first separator, and " src\\legacy " passes
  // because trimming and the backslash rule leave a relative path.
  config.exclude = {"a/b:c", " src\\legacy ", "./x", "..", "a\\b"};
  config.cycles.cyclic_files = {"src/a.py"};
  config.cycles.ignore_dirs = {"src/legacy/"};
  // validate only requires an ignore entry to have at least one file, so an empty file text inside
  // one passes.
  config.cycles.ignore = {{{""}, std::nullopt}};  // texts inside an entry are not tested
  Status<std::string> valid = config.validate();
  EXPECT_TRUE(valid.ok()) << valid.error();
}

}  // namespace
}  // namespace gyx
