// The dumps and the writes of "gyx.toml": both dumps in human and JSON form,
// their dispatch, and the --write flow with the file's content afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "harness.h"

namespace gyx::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kRoots = "source-roots = [\"src\"]\n";
const std::string kHeader =
    "# paste under [cycles] in gyx.toml (merge into an existing [cycles] table if you have one)\n[cycles]\n";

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

Files with(Files files, const std::string& toml) {
  files.emplace_back("gyx.toml", toml);
  return files;
}

TEST(E2eDumps, CyclicFiles) {
  const Case cases[] = {
      {"no cycles", with({{"src/m.py", "x = 1\n"}}, kRoots), {"--dump-cyclic-files"},
       kHeader + "cyclic-files = []\n", "", 0},
      {"the baseline flag shows between the header and the list", {{"src/m.py", "x = 1\n"}},
       {"--dump-cyclic-files", "--ignore-derived-ancestor-init"},
       kHeader + "ignore-derived-ancestor-init = true\ncyclic-files = []\n", "", 0},
      {"path order, and --strict plays no part", with(kPrefixCycle, kRoots), {"--dump-cyclic-files", "--strict"},
       kHeader + "cyclic-files = [\n    \"src/a/b.py\",\n    \"src/a.py\",\n]\n", "", 0},
      {"backslashes as slashes", with(kBackslashCycle, kRoots), {"--dump-cyclic-files"},
       kHeader + "cyclic-files = [\n    \"src/p/q/a.py\",\n    \"src/p/q/b.py\",\n]\n", "", 0},
      {"JSON", with(kPkgCycle, kRoots + "[cycles]\nignore-derived-ancestor-init = true\n"),
       {"--dump-cyclic-files", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_derived_ancestor_init\": true,\n  \"cyclic_files\": [\n"
       "    \"src/pkg/a.py\",\n    \"src/pkg/b.py\"\n  ]\n}\n",
       "", 0},
      {"JSON without cycles", with({{"src/m.py", "x = 1\n"}}, kRoots), {"--dump-cyclic-files", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_derived_ancestor_init\": false,\n  \"cyclic_files\": []\n}\n", "", 0},
      {"with both dumps only the cyclic-files dump runs", with(kPkgCycle, kRoots),
       {"--dump-ignores", "--dump-cyclic-files"},
       kHeader + "cyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n]\n", "", 0},
      {"a check wins over a dump", with(kPkgCycle, kRoots + "[cycles]\nmax-cycles = 5\n"),
       {"--dump-cyclic-files", "--check-max-cycles"}, "", "cycle count 1 within max-cycles 5\n", 0},
  };
  run_cases(cases);
}

TEST(E2eDumps, IgnoreEntries) {
  const Case cases[] = {
      {"no cycles writes nothing", with({{"src/m.py", "x = 1\n"}}, kRoots), {"--dump-ignores", "--strict"}, "", "",
       0},
      {"no cycles in JSON", with({{"src/m.py", "x = 1\n"}}, kRoots), {"--dump-ignores", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_entries\": []\n}\n", "", 0},
      {"one entry per cycle, files in byte order",
       with({{"src/pkg/a.py", "import pkg\n"}, {"src/pkg.py", "import pkg.a\n"},
             {"src/x/a.py", "import x.b\n"}, {"src/x/b.py", "import x.a\n"}},
            kRoots),
       {"--dump-ignores"},
       "[[cycles.ignore]]\nfiles = [\"src/pkg.py\", \"src/pkg/a.py\"]\n\n"
       "[[cycles.ignore]]\nfiles = [\"src/x/a.py\", \"src/x/b.py\"]\n\n",
       "", 0},
      {"backslashes are kept", with(kBackslashCycle, kRoots), {"--dump-ignores"},
       "[[cycles.ignore]]\nfiles = [\"src/p\\q/a.py\", \"src/p\\q/b.py\"]\n\n", "", 0},
      {"standard output closed", with(kPkgCycle, kRoots), {"--dump-ignores"}, "",
       "error: failed printing to standard output: Broken pipe\n", 1, "", true},
      {"JSON", with(kBackslashCycle, kRoots), {"--dump-ignores", "--format", "json"},
       "{\n  \"version\": 2,\n  \"ignore_entries\": [\n    {\n      \"files\": [\n"
       "        \"src/p\\\\q/a.py\",\n        \"src/p\\\\q/b.py\"\n      ]\n    }\n  ]\n}\n",
       "", 0},
  };
  run_cases(cases);
}

// A --write run: the three outcomes and the content of gyx.toml afterwards.
struct WriteCase {
  const char* name;
  Files files;  // gyx.toml among them
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int code = 0;
  std::string toml_after;  // "" for "as it was, and not rewritten"
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string with_root(std::string text, const std::string& root) {
  for (size_t at = 0; (at = text.find("<ROOT>", at)) != std::string::npos; at += root.size()) {
    text.replace(at, 6, root);
  }
  return text;
}

// `prepare`, when given, readies the written gyx.toml and returns false
// when the case cannot run here; the test is then skipped.
void run_write_cases(std::span<const WriteCase> cases,
                     const std::function<bool(const fs::path&)>& prepare = nullptr) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_files(dir.path(), c.files);
    const fs::path toml = dir.path() / "gyx.toml";
    const std::string before = read_text(toml);
    if (prepare && !prepare(toml)) GTEST_SKIP() << "the case cannot run here";
    struct stat st_before;
    ASSERT_EQ(stat(toml.c_str(), &st_before), 0);
    RunResult got = run_gyx(dir.path(), c.args);
    EXPECT_EQ(got.out, with_root(c.out, dir.path().string()));
    EXPECT_EQ(got.err, with_root(c.err, dir.path().string()));
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(read_text(toml), c.toml_after.empty() ? before : c.toml_after);
    struct stat st_after;
    ASSERT_EQ(stat(toml.c_str(), &st_after), 0);
    if (c.toml_after.empty()) {
      EXPECT_EQ(st_after.st_ino, st_before.st_ino) << "the file was rewritten";
    }
  }
}

TEST(E2eDumps, WriteCyclicFiles) {
  const std::string commented = kRoots +
                                "\n# budget and stored list\n[cycles]\nmax-cycles = 3  # keep\n"
                                "cyclic-files = [\"src/pkg/a.py\", \"src/pkg/b.py\"] # one line\n"
                                "ignore-dirs = ['vendor']\n\n[tool.other]\nkey = \"value\"\n";
  const WriteCase cases[] = {
      {"a one-line list is rewritten in place; the rest is kept byte for byte",
       with(kPkgCycle, commented), {"--dump-cyclic-files", "--write", "--strict"}, "",
       "wrote <ROOT>/gyx.toml: cyclic-files 2 entries (was 2)\n", 0,
       kRoots + "\n# budget and stored list\n[cycles]\nmax-cycles = 3  # keep\n"
                "cyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n] # one line\n"
                "ignore-dirs = ['vendor']\n\n[tool.other]\nkey = \"value\"\n"},
      {"an equal list in the same layout leaves the file untouched",
       with(kPkgCycle, kRoots + "[cycles]\ncyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n]\n"),
       {"--dump-cyclic-files", "--write"}, "", "unchanged: cyclic-files 2 entries\n", 0, ""},
      {"JSON prints only the outcome object; the path is --config's text",
       with(kPrefixCycle, kRoots), {"--dump-cyclic-files", "--write", "--format", "json", "--config", "gyx.toml"},
       "{\"cyclic_files\":2,\"path\":\"gyx.toml\",\"written\":true}\n",
       "wrote gyx.toml: cyclic-files 2 entries (was 0)\n", 0,
       kRoots + "\n[cycles]\ncyclic-files = [\n    \"src/a.py\",\n    \"src/a/b.py\",\n]\n"},
      {"no cycles and no key: an empty list in a new [cycles] table",
       with({{"src/m.py", "x = 1\n"}}, kRoots + "exclude = []"), {"--dump-cyclic-files", "--write"}, "",
       "wrote <ROOT>/gyx.toml: cyclic-files 0 entries (was 0)\n", 0,
       kRoots + "exclude = []\n\n[cycles]\ncyclic-files = []\n"},
      {"backslashes as slashes, old count as loaded",
       with(kBackslashCycle, kRoots + "[cycles]\ncyclic-files = [\"x.py\", \"x.py\", \"y.py\"]\n"),
       {"--dump-cyclic-files", "--write", "--format", "json"},
       "{\"cyclic_files\":2,\"path\":\"<ROOT>/gyx.toml\",\"written\":true}\n",
       "wrote <ROOT>/gyx.toml: cyclic-files 2 entries (was 3)\n", 0,
       kRoots + "[cycles]\ncyclic-files = [\n    \"src/p/q/a.py\",\n    \"src/p/q/b.py\",\n]\n"},
  };
  run_write_cases(cases);
}

TEST(E2eDumps, WriteIgnoreEntries) {
  const std::string entry = "[[cycles.ignore]]\nfiles = [\"src/p/q/b.py\", \"src/p/q/a.py\"]\nreason = \"known\"\n";
  const WriteCase cases[] = {
      {"new entries are appended; the count leaves out listed cycles",
       with({{"src/pkg/a.py", "import pkg.b\n"}, {"src/pkg/b.py", "import pkg.a\n"},
             {"src/p\\q/a.py", "from . import b\n"}, {"src/p\\q/b.py", "from . import a\n"}},
            kRoots + "# entries below\n" + entry + "\n[tool]\nx = 1\n"),
       {"--dump-ignores", "--write", "--format", "json"},
       "{\"added_entries\":1,\"path\":\"<ROOT>/gyx.toml\",\"written\":true}\n",
       "warning: ignore entry [src/p/q/a.py, src/p/q/b.py] did not match any detected cycle\n"
       "wrote <ROOT>/gyx.toml: added 1 ignore entries\n",
       0,
       kRoots + "# entries below\n" + entry +
           "\n[[cycles.ignore]]\nfiles = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n\n[tool]\nx = 1\n"},
      {"every reported cycle listed with slashes: unchanged",
       with(kBackslashCycle, kRoots + entry), {"--dump-ignores", "--write", "--strict"}, "",
       "warning: ignore entry [src/p/q/a.py, src/p/q/b.py] did not match any detected cycle\n"
       "unchanged: no new ignore entries\n",
       0, ""},
      {"an entry written with backslashes covers its cycle; two cycles of one key give one entry, counted once",
       with({{"src/pkg/a.py", "import pkg.b\n"}, {"src/pkg/b.py", "import pkg.a\n"},
             {"src/p\\q/a.py", "from . import b\n"}, {"src/p\\q/b.py", "from . import a\n"},
             {"src/p/q/a.py", "from . import b\n"}, {"src/p/q/b.py", "from . import a\n"}},
            kRoots + "[[cycles.ignore]]\nfiles = ['src\\pkg\\b.py', \"src/pkg/a.py\"]\n"),
       {"--dump-ignores", "--write", "--format", "json"},
       "{\"added_entries\":1,\"path\":\"<ROOT>/gyx.toml\",\"written\":true}\n",
       "warning: ignore entry [src/pkg/a.py, src\\pkg\\b.py] did not match any detected cycle\n"
       "wrote <ROOT>/gyx.toml: added 1 ignore entries\n",
       0,
       kRoots + "[[cycles.ignore]]\nfiles = ['src\\pkg\\b.py', \"src/pkg/a.py\"]\n"
                "\n[[cycles.ignore]]\nfiles = [\"src/p/q/a.py\", \"src/p/q/b.py\"]\n"},
      {"no cycles: unchanged, in JSON too", with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-ignores", "--write", "--format", "json"},
       "{\"added_entries\":0,\"path\":\"<ROOT>/gyx.toml\",\"written\":false}\n",
       "unchanged: no new ignore entries\n", 0, ""},
      {"a file without [cycles] gains the table and the entry", with(kPkgCycle, kRoots),
       {"--dump-ignores", "--write"}, "", "wrote <ROOT>/gyx.toml: added 1 ignore entries\n", 0,
       kRoots + "\n[cycles]\n\n[[cycles.ignore]]\nfiles = [\"src/pkg/a.py\", \"src/pkg/b.py\"]\n"},
  };
  run_write_cases(cases);
}

TEST(E2eDumps, WriteKeepsPermissionsAndLinks) {
  TempDir dir;
  write_files(dir.path(), with(kPkgCycle, kRoots));
  fs::create_directories(dir.path() / "conf");
  fs::rename(dir.path() / "gyx.toml", dir.path() / "conf/real.toml");
  fs::create_symlink("conf/real.toml", dir.path() / "gyx.toml");
  ASSERT_EQ(chmod((dir.path() / "conf/real.toml").c_str(), 0640), 0);

  RunResult got = run_gyx(dir.path(), {"--dump-cyclic-files", "--write"});
  EXPECT_EQ(got.code, 0) << got.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "gyx.toml"));
  EXPECT_EQ(read_text(dir.path() / "conf/real.toml"),
            kRoots + "\n[cycles]\ncyclic-files = [\n    \"src/pkg/a.py\",\n    \"src/pkg/b.py\",\n]\n");
  struct stat st;
  ASSERT_EQ(stat((dir.path() / "conf/real.toml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "conf"), fs::directory_iterator{}), 1)
      << "a temporary file was left behind";
}

TEST(E2eDumps, WriteToAReadOnlyFileFails) {
  const WriteCase cases[] = {
      {"read-only file with a change", with(kPkgCycle, kRoots), {"--dump-cyclic-files", "--write", "--format", "json"},
       "", "error: failed to write <ROOT>/gyx.toml: config file I/O error: Permission denied\n", 1, ""},
      {"read-only file without a change", with({{"src/m.py", "x = 1\n"}}, kRoots),
       {"--dump-ignores", "--write"}, "", "unchanged: no new ignore entries\n", 0, ""},
  };
  // The project directory stays writable, so renaming over the file would work.
  run_write_cases(cases, [](const fs::path& toml) {
    return chmod(toml.c_str(), 0444) == 0 && access(toml.c_str(), W_OK) != 0;  // not as a privileged user
  });
}

}  // namespace
}  // namespace gyx::e2e
