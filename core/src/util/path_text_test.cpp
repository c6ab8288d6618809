/*
 * Table tests for the path_text functions. Each case feeds one input through join_path,
 * source_root_prefix, root_relative_to_project or normalise_path_text and checks the exact text,
 * and the streamed input names the failing row. The inputs are chosen where functions or forms
 * part ways, so changing a step's order or condition shows up as a failed row.
 */
#include "util/path_text.h"

#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

TEST(PathText, JoinPath) {
  struct Case {
    std::string_view base, path, want;
  } cases[] = {
      {"", "src/a.py", "src/a.py"},
      {"/proj", "src/a.py", "/proj/src/a.py"},
      {"/proj/", "src/a.py", "/proj/src/a.py"},
      {"/proj", "/abs/a.py", "/abs/a.py"},  // an absolute path replaces the base
      {"/proj", "./src", "/proj/./src"},    // nothing is normalised
      {"/proj", "", "/proj/"},
  };
  // {"/proj", ""} gives "/proj/" because only the base's last byte decides the separator, even
  // when the path is empty.
  for (const Case& c : cases)
    EXPECT_EQ(join_path(c.base, c.path), c.want) << c.base << " + " << c.path;
}

TEST(PathText, SourceRootPrefix) {
  struct Case {
    std::string_view entry, want;
  } cases[] = {
      {"src", "src"},
      {"src/", "src"},
      {"src\\", "src"},
      {"src/\\/", "src"},
      {".", ""},
      {"./", ""},
      {"", ""},
      {"/", ""},
      {"./src", "./src"},  // only trailing
                           // separators go
      {"a\\b", "a\\b"},    // an inner '\' stays as written
      {"..", ".."},
  };
  // "/" loses its only byte as a trailing separator and becomes empty. "." is checked only after
  // the separators go, so "./" also becomes empty while "./src" keeps its dot.
  for (const Case& c : cases) EXPECT_EQ(source_root_prefix(c.entry), c.want) << c.entry;
}

TEST(PathText, RootRelativeToProject) {
  struct Case {
    std::string_view root, path, want;
  } cases[] = {
      {"src", "a.py", "src/a.py"},     {"src//", "p/a.py", "src/p/a.py"},
      {"src\\", "a.py", "src\\/a.py"},  // only '/' goes
      {".", "a.py", "./a.py"},         {"./src/", "a.py", "./src/a.py"},
      {"", "a.py", "/a.py"},
  };
  // An empty root still gets its '/', as {"", "a.py"} giving "/a.py" pins down.
  for (const Case& c : cases)
    EXPECT_EQ(root_relative_to_project(c.root, c.path), c.want) << c.root << " + " << c.path;
}

// The forms the callers use, on the inputs where they part ways: blanks, a
// leading "./" or ".\", trailing '/' or '\', and a lone dot.
TEST(PathText, NormalisePathText) {
  const PathTextForm slashes{.backslashes = Backslashes::ToSlashFirst};
  // Trimming runs first, so " ./ " becomes "./", then loses its slash to become ".", which
  // dot_is_empty then clears.
  const PathTextForm root{.trim_white_space = true,
                          .backslashes = Backslashes::ToSlashFirst,
                          .strip_trailing_slashes = true,
                          .dot_is_empty = true};
  const PathTextForm ignore_dir{.backslashes = Backslashes::ToSlashFirst,
                                .strip_dot_slash = true,
                                .strip_trailing_slashes = true};
  // Trace of " ./src/pkg/ ": trimmed to "./src/pkg/", the "./" is stripped, then the trailing '/'
  // is stripped, giving "src/pkg". With ToSlashLast, "src\pkg\" keeps its '\' through the strip
  // and ends as "src/pkg/".
  const PathTextForm user_path{.trim_white_space = true,
                               .backslashes = Backslashes::ToSlashLast,
                               .strip_dot_slash = true,
                               .strip_trailing_slashes = true};
  // The same form that root_relative_to_project applies: only trailing '/' are removed.
  const PathTextForm hint_root{.strip_trailing_slashes = true};
  struct Case {
    const char* form_name;
    const PathTextForm& form;
    std::string_view text, want;
  } cases[] = {
      {"none", {}, " .\\a\\ ", " .\\a\\ "},
      {"slashes", slashes, " a\\b\\ ", " a/b/ "},
      {"root", root, " src\\ ", "src"},
      {"root", root, "src//", "src"},
      {"root", root, " ./ ", ""},
      {"root", root, "./src", "./src"},
      {"root", root, "\t", ""},
      {"ignore_dir", ignore_dir, ".\\pkg\\", "pkg"},
      {"ignore_dir", ignore_dir, "././pkg", "./pkg"},  // "./" goes once
      {"ignore_dir", ignore_dir, " pkg/", " pkg"},     // blanks stay
      {"ignore_dir", ignore_dir, "./", ""},
      {"ignore_dir", ignore_dir, ".", "."},
      {"user_path", user_path, " ./src/pkg/ ", "src/pkg"},
      {"user_path", user_path, "src\\pkg\\", "src/pkg/"},  // a trailing '\' survives as '/'
      {"user_path", user_path, ".\\src", "./src"},         // ".\" is not a "./"
      {"hint_root", hint_root, "src\\/", "src\\"},
      {"hint_root", hint_root, "///", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalise_path_text(c.text, c.form), c.want) << c.form_name << ": '" << c.text << "'";
  }
}

}  // namespace
}  // namespace gyx
