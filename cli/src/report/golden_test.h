// Golden files of the HTML page tests: a page that a test makes is compared
// byte for byte with its file in testdata/ beside this header.
//
// After a deliberate change to the pages, rewrite the goldens with
//     GYX_UPDATE_GOLDEN=1 ctest --test-dir build -R 'MainPage|TracePage'
// and review their diff like any other change. The pages take the date as
// an argument, so the goldens hold a fixed one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace gyx::testing {

// A style sheet or script that a page embeds word for word, and the name of
// its file.
struct Embedded {
  std::string_view text;
  std::string_view file;
};

// Expects `page` to equal the golden file testdata/`name`, once the first
// copy of each `embedded` text is replaced by the line "/* {file} */": the
// goldens hold the markup, and an edit of a style sheet or script leaves
// them alone. With GYX_UPDATE_GOLDEN=1 in the environment it writes the page
// there instead.
inline void expect_golden(const std::string& name, std::string page,
                          std::initializer_list<Embedded> embedded) {
  for (const Embedded& e : embedded) {
    size_t at = page.find(e.text);
    if (at != std::string::npos) {
      page.replace(at, e.text.size(), "/* " + std::string(e.file) + " */\n");
    }
  }
  // The header is reached through a link to its folder: resolved, this is
  // the source folder, wherever the build is.
  const std::filesystem::path path = std::filesystem::weakly_canonical(
      std::filesystem::path(__FILE__).parent_path() / "testdata" / name);
  const char* update = std::getenv("GYX_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::ofstream out(path, std::ios::binary);
    out << page;
    EXPECT_TRUE(out.flush()) << "cannot write " << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << path << " (GYX_UPDATE_GOLDEN=1 writes it)";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(page, golden.str()) << "differs from " << path << " (GYX_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace gyx::testing
