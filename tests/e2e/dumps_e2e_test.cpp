// The dumps and the writes of "gyx.toml": both dumps in human and JSON form,
// their dispatch, and the --write flow with the file's content afterwards.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "discovery/test_tree.h"
#include "harness.h"

namespace gyx::e2e {
namespace {

namespace fs = std::filesystem;

// The dumps print paths from the project root, so fixtures put their modules under src/ and name
// it as the root.
const std::string kRoots = "source-roots = [\"src\"]\n";
// Only the human cyclic-files dump starts with this header, so its output can be pasted into
// gyx.toml; the JSON dumps and the ignore-entry dump have none.
const std::string kHeader =
    "# paste under [cycles] in gyx.toml (merge into an existing [cycles] table if you have "
    "one)\n[cycles]\n";

const Files kPkgCycle = {
    {"src/pkg/a.py", "import pkg.b\n"},
    {"src/pkg/b.py", "import pkg.a\n"},
};

// A cycle of src/a.py and src/a/b.py: path order puts a/b.py first, byte
// order a.py.
const Files kPrefixCycle = {
    {"src/a.py", "import a.b\n"},
    {"src/a/b.py", "import a\n"},
};

// A cycle of two files in a directory whose name holds a backslash.
const Files kBackslashCycle = {
    {"src/p\\q/a.py", "from . import b\n"},
    {"src/p\\q/b.py", "from . import a\n"},
};

// Adds gyx.toml last; the files vector is a copy, so the shared constants are not changed.
Files with(Files files, const std::string& toml) {
  files.emplace_back("gyx.toml", toml);
  return files;
}

// The cyclic-files dump lists files in path order, which compares component by component: for
// kPrefixCycle "a" sorts before "a.py", so src/a/b.py comes first, though by bytes src/a.py would,
// '.' (0x2E) being below '/' (0x2F). Backslashes in names become slashes. Without a gyx.toml the
// flag alone sets the baseline line, placed between header and list; JSON always carries it as a
// boolean, false when unset.
TEST(E2eDumps, CyclicFiles) {
  // With both dumps asked for, only the cyclic-files dump runs, and a check outranks either: the
  // last case prints nothing on standard output, only the max-cycles verdict, with the budget of 5
  // taken from gyx.toml.
  const Case cases[] = {
      {"no cycles",
       with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-cyclic-files"},
       kHeader + "cyclic-files = []\n",
       "",
       0},
      {"the baseline flag shows between the header and the list",
       {{"src/m.py", "x = 1\n"}},
       {"--dump-cyclic-files", "--ignore-derived-ancestor-init"},
       kHeader + "ignore-derived-ancestor-init = true\ncyclic-files = []\n",
       "",
       0},
      {"path order, and --strict plays no part",
       with(kPrefixCycle, kRoots),
       {"--dump-cyclic-files", "--strict"},
       kHeader + "cyclic-files = [\n    \"src/a/b.py\",\n    \"src/a.py\",\n]\n",
       "",
       0},
      {"backslashes as slashes",
       with(kBackslashCycle, kRoots),
       {"--dump-cyclic-files"},
       kHeader + "cyclic-files = [\n    \"src/p/q/a.py\",\n    \"src/p/q/b.py\",\n]\n",
       "",
       0},
      {"JSON",
       with(kPkgCycle, kRoots + "[cycles]\nignore-derived-ancestor-init = true\n"),
       {"--dump-cyclic-files", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_derived_ancestor_init\": true,\n  \"cyclic_files\": [\n"
       "    \"src/pkg/a.py\",\n    \"src/pkg/b.py\"\n  ]\n}\n",
       "",
       0},
      {"JSON without cycles",
       with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-cyclic-files", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_derived_ancestor_init\": false,\n  \"cyclic_files\": "
       "[]\n}\n",
       "",
       0},
      {"with both dumps only the cyclic-files dump runs",
       with(kPkgCycle, kRoots),
       {"--dump-ignores", "--dump-cyclic-files"},
       kHeader + "cyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n]\n",
       "",
       0},
      {"a check wins over a dump",
       with(kPkgCycle, kRoots + "[cycles]\nmax-cycles = 5\n"),
       {"--dump-cyclic-files", "--check-max-cycles"},
       "",
       "cycle count 1 within max-cycles 5\n",
       0},
  };
  run_cases(cases);
}

TEST(E2eDumps, IgnoreEntries) {
  // A closed standard output is an error of its own: exit code 1 and the broken-pipe message, with
  // no usage tail.
  const Case cases[] = {
      {"no cycles writes nothing",
       with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-ignores", "--strict"},
       "",
       "",
       0},
      {"no cycles in JSON",
       with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-ignores", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_entries\": []\n}\n",
       "",
       0},
      {"one entry per cycle, files in byte order",
       with({{"src/pkg/a.py", "import pkg\n"},
             {"src/pkg.py", "import pkg.a\n"},
             {"src/x/a.py", "import x.b\n"},
             {"src/x/b.py", "import x.a\n"}},
            kRoots),
       {"--dump-ignores"},
       "[[cycles.ignore]]\nfiles = [\"src/pkg.py\", \"src/pkg/a.py\"]\n\n"
       "[[cycles.ignore]]\nfiles = [\"src/x/a.py\", \"src/x/b.py\"]\n\n",
       "",
       0},
      {"backslashes are kept",
       with(kBackslashCycle, kRoots),
       {"--dump-ignores"},
       "[[cycles.ignore]]\nfiles = [\"src/p\\q/a.py\", \"src/p\\q/b.py\"]\n\n",
       "",
       0},
      {"standard output closed",
       with(kPkgCycle, kRoots),
       {"--dump-ignores"},
       "",
       "error: failed printing to standard output: Broken pipe\n",
       1,
       "",
       true},
      {"JSON",
       with(kBackslashCycle, kRoots),
       {"--dump-ignores", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_entries\": [\n    {\n      \"files\": [\n"
       "        \"src/p\\\\q/a.py\",\n        \"src/p\\\\q/b.py\"\n      ]\n    }\n  ]\n}\n",
       "",
       0},
  };
  run_cases(cases);
}

// A --write run: the three outcomes and the content of gyx.toml afterwards.
struct WriteCase {
  // Passed to SCOPED_TRACE, so a failing expectation names its case.
  const char* name;
  Files files;  // gyx.toml among them
  std::vector<std::string> args;
  // out and err may hold <ROOT>, replaced by the temporary project directory before comparison.
  std::string out;
  std::string err;
  // Expected exit code; the failed-write cases expect 1.
  int code = 0;
  std::string toml_after;  // "" for "as it was, and not rewritten"
  // Faults: when `project_mode` is set, the project directory and gyx.toml
  // get these modes and gyx runs as a user they bind (see
  // `run_unprivileged`), its files limited to `file_size_limit` bytes when
  // that is set.
  mode_t project_mode = 0;
  // Used only together with a nonzero project_mode; with project_mode 0 neither mode is set and
  // gyx runs as the test's own user.
  mode_t toml_mode = 0;
  // 0 leaves the limit unset; otherwise it becomes both the soft and the hard RLIMIT_FSIZE of the
  // child.
  rlim_t file_size_limit = 0;
};

// Reads the file as raw bytes; a file that cannot be opened yields an empty string, which then
// fails the comparison with the expected text.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces each "<ROOT>" (six characters) with the project directory: "wrote <ROOT>/gyx.toml" with
// root /tmp/d becomes "wrote /tmp/d/gyx.toml". The search resumes after the inserted root, so a
// root that itself contains "<ROOT>" is not replaced again.
std::string with_root(std::string text, const std::string& root) {
  for (size_t at = 0; (at = text.find("<ROOT>", at)) != std::string::npos; at += root.size()) {
    text.replace(at, 6, root);
  }
  return text;
}

// Runs gyx as `run_gyx` does, from a child process that permission bits
// bind, under `file_size_limit` when that is set.
RunResult run_gyx_unprivileged(const fs::path& cwd, const std::vector<std::string>& args,
                               rlim_t file_size_limit) {
  const fs::path& gyx = gyx_for_any_user();
  // Only one string comes back from the child, so the result is packed as the exit code and the
  // size of standard output on a first line, then standard output and standard error back to back;
  // the size tells where one ends, since either may hold newlines. An empty string stands for any
  // failure in the child.
  std::string packed = testing::run_unprivileged([&]() -> std::string {
    rlimit limit = {file_size_limit, file_size_limit};
    // The limit is set in the child before gyx starts, so the gyx process inherits it while the
    // test process keeps none; if setting it fails, the case fails as a child failure.
    if (file_size_limit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) return "";
    try {
      RunResult got = run_gyx_at(gyx, cwd, args);
      return std::to_string(got.code) + " " + std::to_string(got.out.size()) + "\n" + got.out +
             got.err;
    } catch (...) {
      return "";  // the child must not go on running the tests
    }
  });
  RunResult got;
  size_t size = 0, header = packed.find('\n');
  // A missing newline or an unparsable first line means the child failed: the packed text goes to
  // err, out stays empty and code keeps its default, so the case's expectations fail and show it.
  if (header == std::string::npos || std::sscanf(packed.c_str(), "%d %zu", &got.code, &size) != 2) {
    got.err = "the child failed: " + packed;
    return got;
  }
  // For a packed "1 3\nabcerror: x\n", code is 1, out takes the three bytes "abc" after the first
  // newline and err everything after them.
  got.out = packed.substr(header + 1, size);
  got.err = packed.substr(header + 1 + size);
  return got;
}

// The temporary files gyx made beside gyx.toml and left behind.
std::vector<std::string> leftover_temp_files(const fs::path& dir) {
  // Only names with the ".gyx.toml." prefix count, so gyx.toml itself and the source tree are
  // never reported.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(".gyx.toml.")) names.push_back(name);
  }
  return names;
}

void run_write_cases(std::span<const WriteCase> cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_files(dir.path(), c.files);
    const fs::path toml = dir.path() / "gyx.toml";
    // Read before any mode change, so the text kept for the unchanged comparison is the one the
    // case wrote.
    const std::string before = read_text(toml);
    // The test itself may be root and so unbound by these modes; the run that follows is bound by
    // them through run_gyx_unprivileged.
    if (c.project_mode != 0) {
      ASSERT_EQ(chmod(toml.c_str(), c.toml_mode), 0);
      ASSERT_EQ(chmod(dir.path().c_str(), c.project_mode), 0);
    }
    // The inode taken here tells, after the run, whether gyx.toml was replaced by another file,
    // which equal content alone would not show.
    struct stat st_before;
    ASSERT_EQ(stat(toml.c_str(), &st_before), 0);
    RunResult got = c.project_mode != 0
                        ? run_gyx_unprivileged(dir.path(), c.args, c.file_size_limit)
                        : run_gyx(dir.path(), c.args);
    // Restored before any expectation can fail, so the TempDir can remove the directory's contents
    // at scope end even when a case made it read-only or sticky; the result is not checked.
    chmod(dir.path().c_str(), 0755);  // so that the directory can go
    EXPECT_EQ(got.out, with_root(c.out, dir.path().string()));
    EXPECT_EQ(got.err, with_root(c.err, dir.path().string()));
    EXPECT_EQ(got.code, c.code);
    // An empty toml_after means the expected text is the content read before the run.
    EXPECT_EQ(read_text(toml), c.toml_after.empty() ? before : c.toml_after);
    struct stat st_after;
    ASSERT_EQ(stat(toml.c_str(), &st_after), 0);
    // Only unchanged cases check the inode; a case that writes may leave a new file in place of
    // the old one.
    if (c.toml_after.empty()) {
      EXPECT_EQ(st_after.st_ino, st_before.st_ino) << "the file was rewritten";
    }
    // Failed writes included, no case may leave a temporary file beside gyx.toml.
    EXPECT_EQ(leftover_temp_files(dir.path()), std::vector<std::string>{});
  }
}

TEST(E2eDumps, WriteCyclicFiles) {
  // The text mixes comments, a blank line, keys around the list, a single-quoted string and a
  // later table; in the first case everything except the list must come out byte for byte, the
  // list's trailing comment staying after its new closing bracket.
  const std::string commented = kRoots +
                                "\n# budget and stored list\n[cycles]\nmax-cycles = 3  # keep\n"
                                "cyclic-files = [\"src/pkg/a.py\", \"src/pkg/b.py\"] # one line\n"
                                "ignore-dirs = ['vendor']\n\n[tool.other]\nkey = \"value\"\n";
  // The rewritten list is multi-line with a trailing comma, and "was N" counts the list as loaded,
  // duplicates included, so three stored entries with one repeated give was 3. An equal list in
  // the same layout is not rewritten. In the JSON case the outcome object goes to standard output
  // and the usual message still to standard error, with the path as --config's relative text
  // instead of the absolute root. The written list is in byte order, src/a.py before src/a/b.py,
  // unlike the dump's path order.
  const WriteCase cases[] = {
      {"a one-line list is rewritten in place; the rest is kept byte for byte",
       with(kPkgCycle, commented),
       {"--dump-cyclic-files", "--write", "--strict"},
       "",
       "wrote <ROOT>/gyx.toml: cyclic-files 2 entries (was 2)\n",
       0,
       kRoots + "\n# budget and stored list\n[cycles]\nmax-cycles = 3  # keep\n"
                "cyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n] # one line\n"
                "ignore-dirs = ['vendor']\n\n[tool.other]\nkey = \"value\"\n"},
      {"an equal list in the same layout leaves the file untouched",
       with(kPkgCycle,
            kRoots +
                "[cycles]\ncyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n]\n"),
       {"--dump-cyclic-files", "--write"},
       "",
       "unchanged: cyclic-files 2 entries\n",
       0,
       ""},
      {"JSON prints only the outcome object; the path is --config's text",
       with(kPrefixCycle, kRoots),
       {"--dump-cyclic-files", "--write", "--format", "json", "--config", "gyx.toml"},
       "{\"cyclic_files\":2,\"path\":\"gyx.toml\",\"written\":true}\n",
       "wrote gyx.toml: cyclic-files 2 entries (was 0)\n",
       0,
       kRoots + "\n[cycles]\ncyclic-files = [\n    \"src/a.py\",\n    \"src/a/b.py\",\n]\n"},
      {"no cycles and no key: an empty list in a new [cycles] table",
       with({{"src/m.py", "x = 1\n"}}, kRoots + "exclude = []"),
       {"--dump-cyclic-files", "--write"},
       "",
       "wrote <ROOT>/gyx.toml: cyclic-files 0 entries (was 0)\n",
       0,
       kRoots + "exclude = []\n\n[cycles]\ncyclic-files = []\n"},
      {"backslashes as slashes, old count as loaded",
       with(kBackslashCycle, kRoots + "[cycles]\ncyclic-files = [\"x.py\", \"x.py\", \"y.py\"]\n"),
       {"--dump-cyclic-files", "--write", "--format", "json"},
       "{\"cyclic_files\":2,\"path\":\"<ROOT>/gyx.toml\",\"written\":true}\n",
       "wrote <ROOT>/gyx.toml: cyclic-files 2 entries (was 3)\n",
       0,
       kRoots + "[cycles]\ncyclic-files = [\n    \"src/p/q/a.py\",\n    \"src/p/q/b.py\",\n]\n"},
  };
  // The no-key case starts from a file whose last line has no newline: the writer adds it, then a
  // blank line and a new [cycles] table holding an empty list.
  run_write_cases(cases);
}

TEST(E2eDumps, WriteIgnoreEntries) {
  // An existing entry with a reason and its files in reverse order, written with slashes for the
  // cycle whose directory holds a backslash on disk.
  const std::string entry =
      "[[cycles.ignore]]\nfiles = [\"src/p/q/b.py\", \"src/p/q/a.py\"]\nreason = \"known\"\n";
  // Whether a cycle is already listed is decided on files compared with backslashes as slashes,
  // while suppression compares them exactly: in the first case this entry draws the unmatched
  // warning, yet its cycle counts as listed, so only the pkg cycle is added. The new entry goes
  // right after the last [[cycles.ignore]] and before [tool], not at the end of the file. In the
  // third case the two p/q cycles share one key, so one entry is added and counted once, and the
  // single-quoted backslash entry covers the pkg cycle.
  const WriteCase cases[] = {
      {"new entries are appended; the count leaves out listed cycles",
       with({{"src/pkg/a.py", "import pkg.b\n"},
             {"src/pkg/b.py", "import pkg.a\n"},
             {"src/p\\q/a.py", "from . import b\n"},
             {"src/p\\q/b.py", "from . import a\n"}},
            kRoots + "# entries below\n" + entry + "\n[tool]\nx = 1\n"),
       {"--dump-ignores", "--write", "--format", "json"},
       "{\"added_entries\":1,\"path\":\"<ROOT>/gyx.toml\",\"written\":true}\n",
       "warning: ignore entry [src/p/q/a.py, src/p/q/b.py] did not match any detected cycle\n"
       "wrote <ROOT>/gyx.toml: added 1 ignore entries\n",
       0,
       kRoots + "# entries below\n" + entry +
           "\n[[cycles.ignore]]\nfiles = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n\n[tool]\nx = 1\n"},
      {"every reported cycle listed with slashes: unchanged",
       with(kBackslashCycle, kRoots + entry),
       {"--dump-ignores", "--write", "--strict"},
       "",
       "warning: ignore entry [src/p/q/a.py, src/p/q/b.py] did not match any detected cycle\n"
       "unchanged: no new ignore entries\n",
       0,
       ""},
      {"an entry written with backslashes covers its cycle; two cycles of one key give one entry, "
       "counted once",
       with({{"src/pkg/a.py", "import pkg.b\n"},
             {"src/pkg/b.py", "import pkg.a\n"},
             {"src/p\\q/a.py", "from . import b\n"},
             {"src/p\\q/b.py", "from . import a\n"},
             {"src/p/q/a.py", "from . import b\n"},
             {"src/p/q/b.py", "from . import a\n"}},
            kRoots + "[[cycles.ignore]]\nfiles = ['src\\pkg\\b.py', \"src/pkg/a.py\"]\n"),
       {"--dump-ignores", "--write", "--format", "json"},
       "{\"added_entries\":1,\"path\":\"<ROOT>/gyx.toml\",\"written\":true}\n",
       "warning: ignore entry [src/pkg/a.py, src\\pkg\\b.py] did not match any detected cycle\n"
       "wrote <ROOT>/gyx.toml: added 1 ignore entries\n",
       0,
       kRoots + "[[cycles.ignore]]\nfiles = ['src\\pkg\\b.py', \"src/pkg/a.py\"]\n"
                "\n[[cycles.ignore]]\nfiles = [\"src/p/q/a.py\", \"src/p/q/b.py\"]\n"},
      {"no cycles: unchanged, in JSON too",
       with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-ignores", "--write", "--format", "json"},
       "{\"added_entries\":0,\"path\":\"<ROOT>/gyx.toml\",\"written\":false}\n",
       "unchanged: no new ignore entries\n",
       0,
       ""},
      {"a file without [cycles] gains the table and the entry",
       with(kPkgCycle, kRoots),
       {"--dump-ignores", "--write"},
       "",
       "wrote <ROOT>/gyx.toml: added 1 ignore entries\n",
       0,
       kRoots + "\n[cycles]\n\n[[cycles.ignore]]\nfiles = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n"},
  };
  // The last case shows that a file without [cycles] gains an empty [cycles] header followed by
  // the entry, each after a blank line; with nothing to add, JSON reports written false.
  run_write_cases(cases);
}

TEST(E2eDumps, WriteKeepsPermissionsAndLinks) {
  TempDir dir;
  write_files(dir.path(), with(kPkgCycle, kRoots));
  fs::create_directories(dir.path() / "conf");
  fs::rename(dir.path() / "gyx.toml", dir.path() / "conf/real.toml");
  // A relative link target, resolved from the project directory, so the write has to go through
  // the link to conf/real.toml.
  fs::create_symlink("conf/real.toml", dir.path() / "gyx.toml");
  ASSERT_EQ(chmod((dir.path() / "conf/real.toml").c_str(), 0640), 0);

  // On failure the expectation prints gyx's error text.
  RunResult got = run_gyx(dir.path(), {"--dump-cyclic-files", "--write"});
  EXPECT_EQ(got.code, 0) << got.err;
  // gyx.toml must stay a link, not be replaced by a regular file holding the new text.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "gyx.toml"));
  EXPECT_EQ(
      read_text(dir.path() / "conf/real.toml"),
      kRoots + "\n[cycles]\ncyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n]\n");
  struct stat st;
  ASSERT_EQ(stat((dir.path() / "conf/real.toml").c_str(), &st), 0);
  // The permission bits of the real file, 0640 here, must survive the write.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // conf must hold real.toml alone; a leftover temporary file beside it would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "conf"), fs::directory_iterator{}), 1)
      << "a temporary file was left behind";
}

// Writes that cannot be made safely leave gyx.toml as it was. gyx runs as a
// user that permission bits bind, so these run as root too.
TEST(E2eDumps, FailedWritesLeaveTheFile) {
  // Each failing case expects this prefix, then the reason as the system reports it, and exit code
  // 1.
  const std::string error = "error: failed to write <ROOT>/gyx.toml: config file I/O error: ";
  // Modes are given as project directory, then gyx.toml. A read-only gyx.toml in a writable
  // directory is refused when there is a change to write, while with nothing to write the run
  // succeeds and reports unchanged. A read-only directory with a writable gyx.toml fails at
  // creating the temporary file, and gyx does not fall back to writing in place. The 2048-byte
  // limit is below the 3000-byte comment the file already holds, so reading works and only writing
  // the longer text fails.
  const WriteCase cases[] = {
      // The project directory stays writable, so renaming over the file would work.
      {"read-only file with a change",
       with(kPkgCycle, kRoots),
       {"--dump-cyclic-files", "--write", "--format", "json"},
       "",
       error + "Permission denied\n",
       1,
       "",
       0777,
       0444},
      {"read-only file without a change",
       with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-ignores", "--write"},
       "",
       "unchanged: no new ignore entries\n",
       0,
       "",
       0777,
       0444},
      {"read-only directory: no new file beside it, and no rewriting in place",
       with(kPkgCycle, kRoots),
       {"--dump-cyclic-files", "--write"},
       "",
       error + "cannot create a temporary file in directory '<ROOT>': Permission denied\n",
       1,
       "",
       0555,
       0666},
      {"the new text exceeds the file size limit",
       with(kPkgCycle, kRoots + "# " + std::string(3000, 'x') + "\n"),
       {"--dump-ignores", "--write"},
       "",
       error + "File too large\n",
       1,
       "",
       0777,
       0666,
       2048},
  };
  run_write_cases(cases);
}

TEST(E2eDumps, FailedRenameInAStickyDirectory) {
  // The test user must own gyx.toml while gyx runs as another user, which only root can arrange;
  // the 0666 file stays writable to that user, so only the rename fails.
  if (geteuid() != 0) GTEST_SKIP() << "needs a gyx.toml owned by another user";
  // Only the owner may rename over the file, though others may write it.
  const WriteCase cases[] = {
      {"sticky directory, gyx.toml of another user",
       with(kPkgCycle, kRoots),
       {"--dump-cyclic-files", "--write"},
       "",
       "error: failed to write <ROOT>/gyx.toml: config file I/O error: cannot rename the temporary "
       "file over it "
       "in directory '<ROOT>': Operation not permitted\n",
       1,
       "",
       01777,
       0666},
  };
  run_write_cases(cases);
}

// Two cycles in directories of their own: excluding one directory leaves
// the other's cycle.
const Files kTwoCycles = {
    {"src/p/a.py", "from . import b\n"},
    {"src/p/b.py", "from . import a\n"},
    {"src/q/a.py", "from . import b\n"},
    {"src/q/b.py", "from . import a\n"},
};

// Two --dump-ignores --write runs started together on one file, repeated:
// the writers take turns, and each edits the file as the other left it.
TEST(E2eDumps, ConcurrentWrites) {
  const std::string entry_p = "[[cycles.ignore]]\nfiles = [\"src/p/a.py\", \"src/p/b.py\"]\n";
  const std::string entry_q = "[[cycles.ignore]]\nfiles = [\"src/q/a.py\", \"src/q/b.py\"]\n";
  // Starts one run on a second thread and the other on this one, so the two processes overlap; the
  // join comes before the return, so both results are filled in.
  auto run_together = [](const fs::path& dir, const std::vector<std::string>& extra_a,
                         const std::vector<std::string>& extra_b) {
    std::vector<std::string> a = {"--dump-ignores", "--write"}, b = a;
    a.insert(a.end(), extra_a.begin(), extra_a.end());
    b.insert(b.end(), extra_b.begin(), extra_b.end());
    std::pair<RunResult, RunResult> got;
    std::thread other([&] { got.second = run_gyx(dir, b); });
    got.first = run_gyx(dir, a);
    other.join();
    return got;
  };
  // Twenty rounds make an overlapping interleaving likely; the loop stops after the first round
  // with a failure, so one fault is not reported twenty times.
  for (int round = 0; round < 20 && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    write_files(dir.path(), with(kTwoCycles, kRoots));
    const std::string wrote = "wrote " + dir.path().string() + "/gyx.toml: ";
    {
      SCOPED_TRACE("different entries: both are kept");
      // Each run excludes the other's directory, so it sees one cycle and adds one entry. Both
      // entries survive only if the later writer reads the file after the earlier one has written
      // it, rather than writing over it from an older copy.
      auto [a, b] = run_together(dir.path(), {"--exclude", "src/q"}, {"--exclude", "src/p"});
      for (const RunResult& got : {a, b}) {
        EXPECT_EQ(got.code, 0);
        // ends_with, because the later run loads the other's entry, whose cycle its exclusion
        // hides, and can print an unmatched warning before its message.
        EXPECT_TRUE(got.err.ends_with(wrote + "added 1 ignore entries\n")) << got.err;
      }
      const std::string toml = read_text(dir.path() / "gyx.toml");
      EXPECT_NE(toml.find(entry_p), std::string::npos) << toml;
      EXPECT_NE(toml.find(entry_q), std::string::npos) << toml;
    }
    // Resets gyx.toml to the root alone for the second part, in the same directory.
    write_files(dir.path(), with({}, kRoots));
    {
      SCOPED_TRACE("the same entries: written once, counted by the run that added them");
      // No exclusions: both runs see both cycles and would each add the same two entries.
      auto [a, b] = run_together(dir.path(), {}, {});
      EXPECT_EQ(a.code, 0);
      EXPECT_EQ(b.code, 0);
      const std::string added = wrote + "added 2 ignore entries\n",
                        unchanged = "unchanged: no new ignore entries\n";
      // Exactly one run adds both entries, its error text matching in full with no warning; the
      // other, having loaded them, finds every cycle listed and reports unchanged, possibly after
      // other lines.
      EXPECT_TRUE((a.err == added && b.err.ends_with(unchanged)) ||
                  (b.err == added && a.err.ends_with(unchanged)))
          << a.err << b.err;
      // Each entry appears once, p before q, after a [cycles] header added as in the single-run
      // case.
      EXPECT_EQ(read_text(dir.path() / "gyx.toml"),
                kRoots + "\n[cycles]\n\n" + entry_p + "\n" + entry_q);
    }
  }
}

}  // namespace
}  // namespace gyx::e2e
