#include "output/path_resolve.h"

#include <gtest/gtest.h>

namespace gyx {

void PrintTo(const PathMatch& m, std::ostream* os) {
  *os << (m.is_dir ? "dir" : "file") << ::testing::PrintToString(m.files);
}
void PrintTo(const TraceMatch& m, std::ostream* os) {
  *os << "'" << m.normalized << "' " << (m.is_dir ? "dir" : "file")
      << ::testing::PrintToString(m.files);
}

namespace {

using Strings = std::vector<std::string>;

const OrderedPaths kPaths = {"src/a.py", "src/pkg/mod.py", "src/pkg/sub/x.py", "src/pkg2/y.py",
                             "lib/pkg/mod.py"};

TEST(ResolvePathToNodes, Normalisation) {
  struct Case {
    std::string input;
    std::optional<TraceMatch> match;
  };
  const TraceMatch pkg_dir{{"src/pkg/mod.py", "src/pkg/sub/x.py"}, true, "src/pkg"};
  const Case cases[] = {
      {" ./src/pkg/ ", pkg_dir},
      {"src/pkg", pkg_dir},  // a directory without a trailing slash
      {"src\\pkg", pkg_dir},
      {"src/pkg/ \t", pkg_dir},                  // the hint ignores trailing white space
      {"\xE3\x80\x80src/pkg\xC2\xA0", pkg_dir},  // white space in the Unicode sense
      {"src\\pkg\\mod.py", TraceMatch{{"src/pkg/mod.py"}, false, "src/pkg/mod.py"}},
      {"./src/a.py", TraceMatch{{"src/a.py"}, false, "src/a.py"}},
      // An exact match names the file as written: paths compare by component.
      {"src//a.py", TraceMatch{{"src//a.py"}, false, "src//a.py"}},
      {"src/pkg/sub", TraceMatch{{"src/pkg/sub/x.py"}, true, "src/pkg/sub"}},
      // A trailing '\' becomes a trailing '/' that stays, and gives no hint.
      {"src\\pkg\\", std::nullopt},
      // The hint never makes a file match.
      {"src/pkg/mod.py/", std::nullopt},
      // Directories match by text prefix plus separator.
      {"src/pk", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".", std::nullopt},
      {"./", std::nullopt},
      {"/", std::nullopt},
      {".//src/a.py", std::nullopt},  // "./" is removed once only
  };
  for (const Case& c : cases) {
    PathResolution got = resolve_path_to_nodes(kPaths, c.input, {});
    EXPECT_EQ(got.match, c.match) << "'" << c.input << "'";
    EXPECT_EQ(got.warning, std::nullopt) << c.input;
  }
}

TEST(ResolvePathToNodes, SourceRootHint) {
  struct Case {
    std::string input;
    Strings roots;
    std::optional<std::string> warning;
  };
  auto hint = [](const std::string& given, const std::string& meant) {
    return "'" + given +
           "' matched no files; paths are project-root-relative in 0.6.0 \xE2\x80\x94 did you mean "
           "'" +
           meant + "'?\n";
  };
  const Case cases[] = {
      {"pkg/mod.py", {"src"}, hint("pkg/mod.py", "src/pkg/mod.py")},
      {"pkg/mod.py", {"src/"}, hint("pkg/mod.py", "src/pkg/mod.py")},
      {"./pkg/mod.py", {"src"}, hint("pkg/mod.py", "src/pkg/mod.py")},
      // Only the first root that matches is named.
      {"pkg/mod.py", {"other", "lib", "src"}, hint("pkg/mod.py", "lib/pkg/mod.py")},
      // The directory hint carries over to the candidate.
      {"pkg/", {"src"}, hint("pkg", "src/pkg")},
      {"a.py/", {"src"}, std::nullopt},
      {"nothing.py", {"src", "lib"}, std::nullopt},
      {"pkg/mod.py", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    PathResolution got = resolve_path_to_nodes(kPaths, c.input, c.roots);
    EXPECT_EQ(got.match, std::nullopt) << c.input;
    EXPECT_EQ(got.warning, c.warning) << c.input;
  }
}

TEST(MatchTraceCandidate, HintMatchesDirectoriesOnlyByPlainText) {
  const OrderedPaths paths = {"app/a.py", "app/sub/b.py", "application.py"};
  EXPECT_EQ(match_trace_candidate(paths, "app", true),
            (PathMatch{{"app/a.py", "app/sub/b.py"}, true}));
  EXPECT_EQ(match_trace_candidate(paths, "app", false),
            (PathMatch{{"app/a.py", "app/sub/b.py"}, true}));
  EXPECT_EQ(match_trace_candidate(paths, "app/a.py", false), (PathMatch{{"app/a.py"}, false}));
  EXPECT_EQ(match_trace_candidate(paths, "app/a.py", true), std::nullopt);
  EXPECT_EQ(match_trace_candidate(paths, "app/", true), std::nullopt);
}

}  // namespace
}  // namespace gyx
