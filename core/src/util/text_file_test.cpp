#include "util/text_file.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(TextFile, ReadsBoundedAndRefusesWhatNamesNoFile) {
  std::string dir_template = (fs::temp_directory_path() / "gyx-text-file-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  const fs::path dir = dir_template;
  ASSERT_TRUE(write_text_file((dir / "a.py").string(), "import b\n").ok());

  const struct {
    std::string path;
    size_t max_bytes;
    bool ok;
    std::string text_or_error;
  } cases[] = {
      {(dir / "a.py").string(), kMaxTextFileBytes, true, "import b\n"},
      // A regular file is read whole at its size, whatever the bound.
      {(dir / "a.py").string(), 8, true, "import b\n"},
      // An endless device is read no further than the bound.
      {"/dev/zero", 3 << 20, false, "file is larger than 3 MiB"},
      {"/dev/zero", 1000, false, "file is larger than 1000 bytes"},
      // The system would open "a.py": the path must not read as that file.
      {(dir / "a.py").string() + "\0.txt"s, kMaxTextFileBytes, false,
       "file name contains a NUL byte"},
      {(dir / "missing.py").string(), kMaxTextFileBytes, false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string bytes = "left over";
    Status<std::string> read = read_file(c.path, &bytes, c.max_bytes);
    EXPECT_EQ(read.ok(), c.ok) << c.path;
    EXPECT_EQ(c.ok ? bytes : read.error(), c.text_or_error) << c.path;
  }
  Status<std::string> written = write_text_file((dir / "a.py").string() + "\0.txt"s, "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "file name contains a NUL byte");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gyx
