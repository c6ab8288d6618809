/*
 * Tests find_config on a fresh temporary tree per test, built with small helpers that create
 * directories and config files under `root_`. Each test places "gyx.toml" candidates of various
 * kinds and checks which path the search returns: the nearest regular file, taken as text.
 * Permission changes made through `lock` are undone in TearDown, so the tree can always be
 * removed.
 */
#include "main/find_config.h"

#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "discovery/test_tree.h"

namespace gyx {
namespace {

namespace fs = std::filesystem;

// A fresh directory tree under the test temporary directory, removed at the
// end (permissions restored first).
class FindConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "find_config_XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so `pattern` then holds the created
    // directory's path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Directories left without search or write bits would stop remove_all, so their bits are
    // restored first; errors are ignored through `ec`.
    for (const fs::path& dir : locked_) fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  fs::path dir(const std::string& relative) {
    fs::path p = root_ / relative;
    fs::create_directories(p);
    return p;
  }
  fs::path file(const std::string& relative) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    // The file's content does not matter: find_config only reads its status.
    std::ofstream(p) << "source-roots = []\n";
    return p;
  }
  void lock(const fs::path& p, fs::perms perms) {
    fs::permissions(p, perms);
    locked_.push_back(p);
  }
  std::string at(const std::string& relative) { return (root_ / relative).string(); }

  fs::path root_;
  std::vector<fs::path> locked_;
};

TEST_F(FindConfigTest, NearestRegularFileWins) {
  file("gyx.toml");
  file("a/gyx.toml");
  dir("a/b/c");
  EXPECT_EQ(find_config(at("a")), at("a/gyx.toml"));      // the start itself, no ancestor looked at
  EXPECT_EQ(find_config(at("a/b/c")), at("a/gyx.toml"));  // nearest ancestor
  EXPECT_EQ(find_config(at("a/b/c/")), at("a/gyx.toml"));
  EXPECT_EQ(find_config(at("a/")), at("a/gyx.toml"));  // no doubled separator
}

TEST_F(FindConfigTest, CandidatesAreJoinedTextually) {
  file("gyx.toml");
  dir("a/b");
  EXPECT_EQ(find_config(at("a/..")), at("a/../gyx.toml"));   // ".." kept in the result
  EXPECT_EQ(find_config(at("missing/..")), at("gyx.toml"));  // parent of missing/.. is missing
  // "a/./b/." loses its trailing "." and then "b" to become "a", which has no config, so the
  // search goes on to the root.
  EXPECT_EQ(find_config(at("a/./b/.")), at("gyx.toml"));
}

TEST_F(FindConfigTest, OtherKindsAndBrokenLinksArePassedOver) {
  file("gyx.toml");
  dir("dir/gyx.toml");  // a directory of that name
  dir("dangling");
  fs::create_symlink(at("nowhere"), at("dangling/gyx.toml"));
  dir("loop");
  // A link to itself cannot be resolved, so its status fails and it counts as missing.
  fs::create_symlink(at("loop/gyx.toml"), at("loop/gyx.toml"));
  dir("fifo");
  // A FIFO is not a regular file, and since only its status is read, the search does not block on
  // it.
  ASSERT_EQ(mkfifo(at("fifo/gyx.toml").c_str(), 0600), 0);
  for (const char* start : {"dir", "dangling", "loop", "fifo"}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(find_config(at(start)), at("gyx.toml"));
  }
}

TEST_F(FindConfigTest, LinkToRegularFileIsReturnedAsTheLink) {
  file("real/config.toml");
  dir("proj");
  fs::create_symlink(at("real/config.toml"), at("proj/gyx.toml"));
  EXPECT_EQ(find_config(at("proj")), at("proj/gyx.toml"));
}

TEST_F(FindConfigTest, PermissionProblems) {
  file("gyx.toml");
  fs::path unreadable = file("unreadable/gyx.toml");
  lock(unreadable, fs::perms::none);
  file("closed/gyx.toml");
  dir("closed/inner");
  // Without search permission on "closed", the status of both "closed/inner/gyx.toml" and
  // "closed/gyx.toml" fails, so the search must reach the root's file.
  lock(at("closed"), fs::perms::owner_read | fs::perms::others_read);  // listable, not searchable
  // Others get read and search on `root_` so that the unprivileged child can reach the tree at
  // all.
  fs::permissions(root_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  // In a child that the permission bits bind, also when the tests run as root.
  std::string found = testing::run_unprivileged([&] {
    auto text = [](const std::optional<fs::path>& path) { return path ? path->string() : "none"; };
    return text(find_config(at("unreadable"))) + "\n" + text(find_config(at("closed/inner")));
  });
  EXPECT_EQ(found, at("unreadable/gyx.toml") + "\n" +
                       at("gyx.toml"));  // an unreadable file is still returned
}

TEST_F(FindConfigTest, NothingFound) {
  dir("a/b");
  bool ancestor_has_one = false;
  // Stops at "/", whose parent is itself.
  for (fs::path p = root_; !p.empty(); p = p.parent_path()) {
    std::error_code ec;
    ancestor_has_one |= fs::is_regular_file(p / "gyx.toml", ec);
    if (p == p.parent_path()) break;
  }
  if (ancestor_has_one) GTEST_SKIP() << "a gyx.toml lies above the temporary directory";
  EXPECT_EQ(find_config(at("a/b")), std::nullopt);
}

TEST(FindConfig, RootAndEmptyStart) {
  std::error_code ec;
  bool at_root = fs::is_regular_file("/gyx.toml", ec);
  // "/" has no parent, so only "/gyx.toml" is looked at.
  EXPECT_EQ(find_config("/"), at_root ? std::optional<fs::path>("/gyx.toml") : std::nullopt);
}

}  // namespace
}  // namespace gyx
