#include "util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

  constexpr FileKinds kRegular = FileKinds::Regular;
  constexpr FileKinds kAny = FileKinds::Any;
  const struct {
    std::string path;
    size_t max_bytes;
    FileKinds kinds;
    bool ok;
    std::string text_or_error;
  } cases[] = {
      {(dir / "a.py").string(), kMaxTextFileBytes, kRegular, true, "import b\n"},
      {(dir / "a.py").string(), kMaxTextFileBytes, kAny, true, "import b\n"},
      // A regular file is read whole at its size, whatever the bound.
      {(dir / "a.py").string(), 8, kRegular, true, "import b\n"},
      {(dir / "a.py").string(), 4, kRegular, true, "import b\n"},
      // An endless device is read no further than the bound, where it is taken.
      {"/dev/zero", 3 << 20, kAny, false, "file is larger than 3 MiB"},
      {"/dev/zero", 1000, kAny, false, "file is larger than 1000 bytes"},
      {"/dev/zero", 1000, kRegular, false, "not a regular file"},
      {dir.string(), kMaxTextFileBytes, kRegular, false, "Is a directory"},
      {dir.string(), kMaxTextFileBytes, kAny, false, "Is a directory"},
      // The system would open "a.py": the path must not read as that file.
      {(dir / "a.py").string() + "\0.txt"s, kMaxTextFileBytes, kRegular, false,
       "file name contains a NUL byte"},
      {(dir / "missing.py").string(), kMaxTextFileBytes, kRegular, false,
       "No such file or directory"},
  };
  // A reused buffer gives the same outcomes, whatever it held before (here
  // a larger file first).
  ASSERT_TRUE(write_text_file((dir / "large.py").string(), std::string(70000, 'x')).ok());
  ReadBuffer buffer;
  ASSERT_TRUE(read_file((dir / "large.py").string(), &buffer).ok());
  for (const auto& c : cases) {
    const bool any = c.kinds == kAny;
    std::string bytes = "left over";
    Status<std::string> read = read_file(c.path, &bytes, c.max_bytes, 0, c.kinds);
    EXPECT_EQ(read.ok(), c.ok) << c.path << " " << any;
    EXPECT_EQ(c.ok ? bytes : read.error(), c.text_or_error) << c.path << " " << any;
    Status<std::string> reread = read_file(c.path, &buffer, c.max_bytes, 0, c.kinds);
    EXPECT_EQ(reread.ok(), c.ok) << c.path << " " << any;
    EXPECT_EQ(c.ok ? std::string(buffer.text()) : reread.error(), c.text_or_error)
        << c.path << " " << any;
  }
  Status<std::string> written = write_text_file((dir / "a.py").string() + "\0.txt"s, "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "file name contains a NUL byte");
  fs::remove_all(dir);
}

// One buffer reads files relative to their directory, larger and smaller in
// turn: each text is the file's, and the padding after it can be written.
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
    Status<std::string> read = read_file_at(dir_fd, "m.py", &buffer, kMaxTextFileBytes, kSpare);
    ASSERT_TRUE(read.ok()) << size;
    EXPECT_EQ(buffer.text(), text) << size;
    buffer.pad(kSpare);
    EXPECT_EQ(std::string_view(buffer.text().data() + size, kSpare), std::string(kSpare, '\0'));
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

// The outcome of `body`, run in a child process that a hang guard ends: a
// read that waits fails the test instead of stopping it.
std::string in_child(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(60);
    const std::string out = body();
    if (write(fds[1], out.data(), out.size()) < 0) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return out;
}

// A FIFO with no writer in place of a regular file (swapped in after its
// directory was listed, say) is refused at once by every read, where
// opening it the usual way would wait for a writer for ever.
TEST(TextFile, AFifoWithNoWriterIsRefusedWithoutWaiting) {
  std::string dir_template = (fs::temp_directory_path() / "gyx-text-file-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  const fs::path dir = dir_template;
  const std::string fifo = (dir / "m.py").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string got = in_child([&] {
    std::string out, bytes;
    ReadBuffer buffer;
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto note = [&](const char* what, const Status<std::string>& read) {
      out += std::string(what) + ": " + (read.ok() ? "read" : read.error()) + "\n";
    };
    note("read_file", read_file(fifo, &bytes));
    note("read_file buffer", read_file(fifo, &buffer));
    note("read_file_at", read_file_at(dir_fd, "m.py", &buffer));
    Result<std::string, std::string> text = read_text_file(fifo);
    out += "read_text_file: " + (text.ok() ? "read" : text.error()) + "\n";
    Result<int, std::string> fd = open_regular_file(fifo);
    out += "open_regular_file: " + (fd.ok() ? "opened" : fd.error()) + "\n";
    return out;
  });
  EXPECT_EQ(got,
            "read_file: not a regular file\n"
            "read_file buffer: not a regular file\n"
            "read_file_at: not a regular file\n"
            "read_text_file: not a regular file\n"
            "open_regular_file: not a regular file\n");
  fs::remove_all(dir);
}

// A FIFO that the user names is read as before: the open waits for its
// writer, and the read goes on until the writer closes it.
TEST(TextFile, AnyKindReadsAFifoFromItsWriter) {
  std::string dir_template = (fs::temp_directory_path() / "gyx-text-file-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  const fs::path dir = dir_template;
  const std::string fifo = (dir / "gyx.toml").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string got = in_child([&] {
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      (void)write_all(fd, "[cycles]\nmax-cycles = 1\n");
      close(fd);
    });
    Result<std::string, std::string> text = read_text_file(fifo, kMaxTextFileBytes, FileKinds::Any);
    writer.join();
    return text.ok() ? text.value() : "error: " + text.error();
  });
  EXPECT_EQ(got, "[cycles]\nmax-cycles = 1\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gyx
