#include "util/text_file.h"

#include <fcntl.h>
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
    size_t expected_size;
    bool ok;
    std::string text_or_error;
  } cases[] = {
      {(dir / "a.py").string(), kMaxTextFileBytes, 0, true, "import b\n"},
      // A regular file is read whole at its size, whatever the bound.
      {(dir / "a.py").string(), 8, 0, true, "import b\n"},
      // An expected size that is out of date changes nothing: the file grew
      // or shrank since, even past the bound.
      {(dir / "a.py").string(), kMaxTextFileBytes, 9, true, "import b\n"},
      {(dir / "a.py").string(), kMaxTextFileBytes, 3, true, "import b\n"},
      {(dir / "a.py").string(), kMaxTextFileBytes, 500, true, "import b\n"},
      {(dir / "a.py").string(), 4, 2, true, "import b\n"},
      {(dir / "a.py").string(), 4, 8, true, "import b\n"},
      {(dir / "a.py").string(), 8, 8, true, "import b\n"},
      // An endless device is read no further than the bound.
      {"/dev/zero", 3 << 20, 0, false, "file is larger than 3 MiB"},
      {"/dev/zero", 1000, 0, false, "file is larger than 1000 bytes"},
      {"/dev/zero", 1000, 10, false, "file is larger than 1000 bytes"},
      {"/dev/zero", 1000, 1000, false, "file is larger than 1000 bytes"},
      {"/dev/zero", 1000, 5000, false, "file is larger than 1000 bytes"},
      // The system would open "a.py": the path must not read as that file.
      {(dir / "a.py").string() + "\0.txt"s, kMaxTextFileBytes, 0, false,
       "file name contains a NUL byte"},
      {(dir / "missing.py").string(), kMaxTextFileBytes, 9, false, "No such file or directory"},
  };
  // A reused buffer gives the same outcomes, whatever it held before (here
  // a larger file first).
  ASSERT_TRUE(write_text_file((dir / "large.py").string(), std::string(70000, 'x')).ok());
  ReadBuffer buffer;
  ASSERT_TRUE(read_file((dir / "large.py").string(), &buffer).ok());
  for (const auto& c : cases) {
    std::string bytes = "left over";
    Status<std::string> read = read_file(c.path, &bytes, c.max_bytes, 0, c.expected_size);
    EXPECT_EQ(read.ok(), c.ok) << c.path << " " << c.expected_size;
    EXPECT_EQ(c.ok ? bytes : read.error(), c.text_or_error) << c.path << " " << c.expected_size;
    Status<std::string> reread = read_file(c.path, &buffer, c.max_bytes, 0, c.expected_size);
    EXPECT_EQ(reread.ok(), c.ok) << c.path << " " << c.expected_size;
    EXPECT_EQ(c.ok ? std::string(buffer.text()) : reread.error(), c.text_or_error)
        << c.path << " " << c.expected_size;
  }
  Status<std::string> written = write_text_file((dir / "a.py").string() + "\0.txt"s, "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "file name contains a NUL byte");
  fs::remove_all(dir);
}

// One buffer reads files relative to their directory, larger and smaller in
// turn, each with an expected size that is right, too small or too large:
// each text is the file's, and the padding after it can be written.
TEST(TextFile, ReusedBufferReadsRelativeToADirectory) {
  std::string dir_template = (fs::temp_directory_path() / "gyx-text-file-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  const fs::path dir = dir_template;
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  ReadBuffer buffer;
  constexpr size_t kSpare = 64;
  for (size_t size : {0, 5000, 3, 70000, 10, 70001, 1}) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(write_text_file((dir / "m.py").string(), text).ok());
    for (size_t expected : {size, size / 2, size * 2 + 1}) {
      Status<std::string> read =
          read_file_at(dir_fd, "m.py", &buffer, kMaxTextFileBytes, kSpare, expected);
      ASSERT_TRUE(read.ok()) << size << " " << expected;
      EXPECT_EQ(buffer.text(), text) << size << " " << expected;
      buffer.pad(kSpare);
      EXPECT_EQ(std::string_view(buffer.text().data() + size, kSpare), std::string(kSpare, '\0'));
    }
  }
  buffer.release();
  EXPECT_EQ(buffer.capacity(), std::string().capacity());
  EXPECT_TRUE(buffer.text().empty());
  Status<std::string> missing = read_file_at(dir_fd, "gone.py", &buffer);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  close(dir_fd);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gyx
