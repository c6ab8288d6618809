#include "parser/parse_all.h"

#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "discovery/test_tree.h"
#include "discovery/walk.h"

namespace gyx {
namespace {

using testing::TestTree;

DiscoveryResult discover_src(const TestTree& tree) {
  Config config;
  config.source_roots = {"src"};
  Result<DiscoveryResult, DiscoveryError> found = discover(config, tree.root(), 2);
  EXPECT_TRUE(found.ok()) << (found.ok() ? "" : to_string(found.error()));
  return found.ok() ? std::move(found).value() : DiscoveryResult{};
}

struct Seen {
  ExtractEvent::Kind kind;
  std::string module;
  std::string path;
  std::string message;
  size_t imports;
  std::thread::id thread;
};

std::vector<Seen> collect_events(const DiscoveryResult& d, std::string_view project_root,
                                 std::vector<ParsedFile>* parsed) {
  std::vector<Seen> seen;
  *parsed = parse_all(d, ParseConfig{}, project_root, [&](const ExtractEvent& e) {
    seen.push_back({e.kind, std::string(e.module), std::string(e.path), e.message,
                    e.imports ? e.imports->size() : 0, std::this_thread::get_id()});
  });
  return seen;
}

TEST(ParseAll, NoFiles) {
  DiscoveryResult empty;
  int calls = 0;
  auto parsed = parse_all(empty, ParseConfig{}, "/nowhere", [&](const ExtractEvent&) { ++calls; });
  EXPECT_TRUE(parsed.empty());
  EXPECT_EQ(calls, 0);
}

TEST(ParseAll, OutcomesAndEventsInDiscoveryOrder) {
  TestTree tree;
  tree.write("src/a.py", "import os\n\nfrom . import b\n");
  tree.write("src/b.py", "def broken(:\n");
  tree.write("src/c.py", "x = '\xFF'\n");
  tree.write("src/d.py", "# only a comment\n");
  tree.write("src/__init__.py", "import (\n");
  tree.write("src/gone.py", "import os\n");
  DiscoveryResult d = discover_src(tree);
  ASSERT_EQ(d.roots.at(0).files.size(), 6u);
  ASSERT_EQ(unlink(tree.path("src/gone.py").c_str()), 0);  // deleted after discovery

  std::vector<ParsedFile> parsed;
  std::vector<Seen> seen = collect_events(d, tree.root(), &parsed);
  ASSERT_EQ(parsed.size(), 6u);
  ASSERT_EQ(seen.size(), 6u);
  const char* order[] = {"src/__init__.py", "src/a.py", "src/b.py",
                         "src/c.py",        "src/d.py", "src/gone.py"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(parsed[i].file, &d.roots[0].files[i]);
    const bool read_error =
        parsed[i].failure && parsed[i].failure->kind == FileFailure::Kind::ReadError;
    EXPECT_EQ(parsed[i].path, read_error ? tree.path(order[i]) : "") << order[i];
    EXPECT_NE(parsed[i].imports.has_value(), parsed[i].failure.has_value()) << order[i];
    EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
  }

  // The root-level __init__.py: a parse error under the empty module name.
  EXPECT_EQ(seen[0].kind, ExtractEvent::Kind::ParseError);
  EXPECT_EQ(seen[0].module, "");

  ASSERT_TRUE(parsed[1].imports.has_value());
  std::vector<RawImport> want_a = {
      RawImport{std::nullopt, {{"os", std::nullopt}}, 0, 1, ImportKind::Import},
      RawImport{std::nullopt, {{"b", std::nullopt}}, 1, 3, ImportKind::From},
  };
  EXPECT_EQ(*parsed[1].imports, want_a);
  EXPECT_EQ(seen[1].kind, ExtractEvent::Kind::Parsed);
  EXPECT_EQ(seen[1].module, "a");
  EXPECT_EQ(seen[1].imports, 2u);

  ASSERT_TRUE(parsed[2].failure.has_value());
  EXPECT_EQ(parsed[2].failure->kind, FileFailure::Kind::ParseError);
  EXPECT_EQ(parsed[2].failure->message.rfind("invalid Python syntax: ", 0), 0u)
      << parsed[2].failure->message;
  EXPECT_NE(parsed[2].failure->message.find(" at byte offset "), std::string::npos);
  EXPECT_EQ(seen[2].kind, ExtractEvent::Kind::ParseError);
  EXPECT_EQ(seen[2].module, "b");
  EXPECT_EQ(seen[2].message, parsed[2].failure->message);

  // Not UTF-8: a read failure, not a parse failure.
  ASSERT_TRUE(parsed[3].failure.has_value());
  EXPECT_EQ(parsed[3].failure->kind, FileFailure::Kind::ReadError);
  EXPECT_EQ(parsed[3].failure->message, "invalid UTF-8 at byte offset 5");
  EXPECT_EQ(seen[3].kind, ExtractEvent::Kind::ReadError);
  EXPECT_EQ(seen[3].path, tree.path("src/c.py"));

  ASSERT_TRUE(parsed[4].imports.has_value());
  EXPECT_TRUE(parsed[4].imports->empty());
  EXPECT_EQ(seen[4].kind, ExtractEvent::Kind::Parsed);

  // A file gone since discovery: the event names the joined path.
  EXPECT_EQ(seen[5].kind, ExtractEvent::Kind::ReadError);
  EXPECT_EQ(seen[5].path, tree.path("src/gone.py"));
  EXPECT_EQ(seen[5].message, "No such file or directory");
  EXPECT_EQ(seen[5].module, "");

  // Without a callback the records are the same.
  auto quiet = parse_all(d, ParseConfig{}, tree.root());
  ASSERT_EQ(quiet.size(), parsed.size());
  for (size_t i = 0; i < quiet.size(); ++i) {
    EXPECT_EQ(quiet[i].imports, parsed[i].imports);
    EXPECT_EQ(quiet[i].failure, parsed[i].failure);
  }
}

TEST(ParseAll, DirectoryAndAbsolutePaths) {
  TestTree tree;
  tree.mkdir("src/dir.py");
  tree.write("abs/m.py", "import x\n");
  DiscoveryResult d;
  d.roots.push_back(SourceRoot{tree.path("src"), {PythonFile{"src/dir.py", "dir"}}});
  d.roots.push_back(SourceRoot{tree.path("abs"), {PythonFile{tree.path("abs/m.py"), "m"}}});
  auto parsed = parse_all(d, ParseConfig{}, tree.root());
  ASSERT_EQ(parsed.size(), 2u);
  ASSERT_TRUE(parsed[0].failure.has_value());
  EXPECT_EQ(parsed[0].failure->kind, FileFailure::Kind::ReadError);
  EXPECT_EQ(parsed[0].failure->message, "Is a directory");
  EXPECT_EQ(parsed[0].path, tree.path("src/dir.py"));
  // An absolute path is read as it is: its imports are found.
  ASSERT_TRUE(parsed[1].imports.has_value());
  EXPECT_EQ(parsed[1].imports->size(), 1u);
}

// A file is read whole as it is when parsed, whatever size discovery saw:
// one that grew (past its reading buffer) or shrank since, or emptied.
TEST(ParseAll, FileChangedSinceDiscovery) {
  TestTree tree;
  tree.write("src/grown.py", "import a\n");
  tree.write("src/shrunk.py", "import a\nimport b\nimport c\n");
  tree.write("src/emptied.py", "import a\n");
  tree.write("src/filled.py", "");
  DiscoveryResult d = discover_src(tree);
  std::string grown;
  for (int i = 0; i < 5000; ++i) grown += "import m" + std::to_string(i) + "\n";
  tree.write("src/grown.py", grown);
  tree.write("src/shrunk.py", "import z\n");
  tree.write("src/emptied.py", "");
  tree.write("src/filled.py", "import a\nimport b\n");
  auto parsed = parse_all(d, ParseConfig{}, tree.root());
  ASSERT_EQ(parsed.size(), 4u);
  for (const ParsedFile& file : parsed) {
    ASSERT_TRUE(file.imports.has_value()) << file.file->path;
    const size_t expected = file.file->module == "grown"    ? 5000
                            : file.file->module == "shrunk" ? 1
                            : file.file->module == "filled" ? 2
                                                            : 0;
    EXPECT_EQ(file.imports->size(), expected) << file.file->path;
  }
}

// Discovery keeps the files' directories open, within a share of the
// descriptor limit, and the files are opened relative to them; past that
// share, directories are opened and files read by their whole paths. Every
// limit gives the same records, a file removed since discovery included.
TEST(ParseAll, SameResultWhateverDirectoriesStayOpen) {
  TestTree tree;
  // More directories than a low limit lets stay open, many of them waiting
  // to be listed at once (parents with many children).
  std::map<std::string, std::string> imported;  // module imported by each file
  std::vector<std::string> gone;                // removed after discovery
  for (int i = 0; i < 300; ++i) {
    std::string dir = "src/p" + std::to_string(i % 3) + "/q" + std::to_string(i);
    // "literal" + std::string&& makes GCC 12 warn of an overlapping memcpy that
    // cannot happen (GCC bug 105651).
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    imported[dir + "/m.py"] = "m" + std::to_string(i);
#pragma GCC diagnostic pop
    if (i % 50 == 0) gone.push_back(dir + "/gone.py");
  }
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The limits are set here, whatever the machine's, so that each case runs
  // on every machine: raising the soft limit needs only a hard limit above.
  ASSERT_GE(saved.rlim_max, rlim_t{1024}) << "the hard limit on open files is below 1024";
  // All directories kept (the limit lets 448 stay open); some (64); none.
  for (rlim_t soft : {rlim_t{1024}, rlim_t{256}, rlim_t{64}}) {
    for (const auto& [path, module] : imported) tree.write(path, "import " + module + "\n");
    for (const std::string& path : gone) tree.write(path, "import os\n");
    struct rlimit limit = saved;
    limit.rlim_cur = soft;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    DiscoveryResult d = discover_src(tree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_EQ(d.roots.at(0).files.size(), 306u) << soft;
    size_t kept = 0;
    for (const PythonFile& file : d.roots[0].files) kept += file.dir_fd >= 0;
    if (soft == 1024) {
      EXPECT_EQ(kept, 306u);
    } else if (soft == 256) {
      EXPECT_GT(kept, 0u);
      EXPECT_LT(kept, 300u);
    } else {
      EXPECT_EQ(kept, 0u);
    }
    for (const std::string& path : gone) ASSERT_EQ(unlink(tree.path(path).c_str()), 0);

    std::vector<ParsedFile> parsed = parse_all(d, ParseConfig{}, tree.root());
    ASSERT_EQ(parsed.size(), 306u);
    for (const ParsedFile& file : parsed) {
      const std::string& path = file.file->path;
      if (path.ends_with("/gone.py")) {
        ASSERT_TRUE(file.failure.has_value()) << path;
        EXPECT_EQ(file.failure->message, "No such file or directory");
        EXPECT_EQ(file.path, tree.path(path));
      } else {
        ASSERT_TRUE(file.imports.has_value()) << path;
        ASSERT_EQ(file.imports->size(), 1u) << path;
        EXPECT_EQ(file.imports->at(0).names[0].name, imported.at(path)) << soft;
      }
    }
  }
}

// The records and the event order do not depend on the number of workers.
TEST(ParseAll, SameResultForAnyPoolSize) {
  TestTree tree;
  for (int i = 0; i < 120; ++i) {
    std::string text;
    for (int k = 0; k <= i % 7; ++k) text += "import m" + std::to_string((i + k) % 120) + "\n";
    if (i % 11 == 0) text += "def (\n";
    if (i % 13 == 0) text += "s = b'\xC3'\n\xC3\n";
    tree.write("src/p" + std::to_string(i % 9) + "/m" + std::to_string(i) + ".py", text);
  }
  DiscoveryResult d = discover_src(tree);
  std::vector<ParsedFile> reference;
  std::vector<Seen> reference_events;
  {
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    reference_events = collect_events(d, tree.root(), &reference);
  }
  for (size_t workers : {2, 3, 8}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, workers);
    for (int repeat = 0; repeat < 3; ++repeat) {
      std::vector<ParsedFile> parsed;
      std::vector<Seen> events = collect_events(d, tree.root(), &parsed);
      ASSERT_EQ(parsed.size(), reference.size());
      for (size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(parsed[i].file, reference[i].file);
        EXPECT_EQ(parsed[i].imports, reference[i].imports) << parsed[i].path;
        EXPECT_EQ(parsed[i].failure, reference[i].failure) << parsed[i].path;
        EXPECT_EQ(events[i].kind, reference_events[i].kind);
        EXPECT_EQ(events[i].message, reference_events[i].message);
      }
    }
  }
}

// A file larger than every per-thread buffer kept between files (its text,
// its tokens, its largest statement's tree), among small ones of sizes
// spread over several size classes, so that the files are parsed in an
// order far from discovery order: one worker and many give the same
// records, each in its own file's slot, and the files after the huge one on
// the same thread still parse right.
TEST(ParseAll, HugeFileAmongSmallOnes) {
  TestTree tree;
  std::string huge = "x = [";
  for (int k = 0; k < 200000; ++k) huge += "f(a, b), ";
  huge += "]\n";
  size_t huge_imports = 0;
  while (huge.size() < (6u << 20)) {
    huge += "import m" + std::to_string(huge_imports++) +
            "\ndef g(a=1):\n    import inner\n    return [a, b]\n";
  }
  for (int i = 0; i < 40; ++i) {
    tree.write("src/p/m" + std::to_string(i) + ".py",
               i == 7 ? huge
                      : "import os\nfrom . import m" + std::to_string(i) + "\n" +
                            std::string(size_t{1} << (i % 13), '#') + "\n");
  }
  DiscoveryResult d = discover_src(tree);
  std::vector<ParsedFile> reference;
  {
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    collect_events(d, tree.root(), &reference);
  }
  ASSERT_EQ(reference.size(), 40u);
  for (size_t i = 0; i < reference.size(); ++i) {
    const ParsedFile& file = reference[i];
    const std::string& path = d.roots[0].files[i].path;
    EXPECT_EQ(file.file, &d.roots[0].files[i]);
    ASSERT_TRUE(file.imports.has_value()) << path;
    if (path.ends_with("/m7.py")) {
      EXPECT_EQ(file.imports->size(), huge_imports);
    } else {
      // Each small file imports its own name: the slot holds its file's list.
      ASSERT_EQ(file.imports->size(), 2u) << path;
      EXPECT_EQ("src/p/" + std::string((*file.imports)[1].names[0].name) + ".py", path);
    }
  }
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
  std::vector<ParsedFile> parsed;
  collect_events(d, tree.root(), &parsed);
  ASSERT_EQ(parsed.size(), reference.size());
  for (size_t i = 0; i < parsed.size(); ++i)
    EXPECT_EQ(parsed[i].imports, reference[i].imports) << parsed[i].path;
}

}  // namespace
}  // namespace gyx
