#include "util/open_path.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace gyx {
namespace {

namespace fs = std::filesystem;

// The first bytes of the file open as `fd`, which is closed.
std::string first_bytes(int fd) {
  char buf[64];
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// Paths far past PATH_MAX are opened through the directories on the way,
// with the meaning a whole-path open gives them.
TEST(OpenPath, OpensPathsOfAnyLength) {
  std::string dir_template = (fs::temp_directory_path() / "gyx-open-path-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  const std::string root = dir_template;
  // 45 levels of 200-byte names: about 9 KB, two pieces and a remainder.
  // The tree is made relative to each new directory, as no path reaches it.
  const std::string name(200, 'd');
  std::string deep = root;
  int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  for (int level = 0; level < 45; ++level) {
    ASSERT_EQ(mkdirat(dir, name.c_str(), 0755), 0);
    const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(dir);
    ASSERT_GE(next, 0);
    dir = next;
    deep += "/" + name;
  }
  const int file = openat(dir, "a.py", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "import b\n", 9), 9);
  close(file);
  ASSERT_EQ(symlinkat("a.py", dir, "link.py"), 0);
  ASSERT_EQ(symlinkat(root.c_str(), dir, "up"), 0);
  close(dir);
  ASSERT_GT(deep.size(), 2 * PATH_MAX);
  std::string doubled;  // every separator doubled
  for (char c : deep) doubled += c == '/' ? "//" : std::string(1, c);

  const struct {
    const char* name;
    std::string path;
    int flags;
    int error;  // 0: opened
  } cases[] = {
      {"a short path", root + "/.", O_RDONLY | O_DIRECTORY, 0},
      {"long path", deep + "/a.py", O_RDONLY, 0},
      {"doubled separators", doubled + "//a.py", O_RDONLY, 0},
      {"a directory with a final separator", deep + "/", O_RDONLY | O_DIRECTORY, 0},
      {"a link on the way is followed", deep + "/up/" + deep.substr(root.size() + 1) + "/a.py",
       O_RDONLY, 0},
      {"a final link is followed", deep + "/link.py", O_RDONLY, 0},
      {"unless the flags say no", deep + "/link.py", O_RDONLY | O_NOFOLLOW, ELOOP},
      {"a missing file", deep + "/b.py", O_RDONLY, ENOENT},
      {"a file as a directory", deep + "/a.py/x" + std::string(PATH_MAX, '/') + "y", O_RDONLY,
       ENOTDIR},
      {"one component that long", root + "/" + std::string(PATH_MAX, 'x'), O_RDONLY, ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    errno = 0;
    const int fd = open_path(c.path, c.flags | O_CLOEXEC);
    EXPECT_EQ(fd < 0 ? errno : 0, c.error) << c.name;
    if (fd < 0) continue;
    if (c.flags & O_DIRECTORY) {
      close(fd);
    } else {
      EXPECT_EQ(first_bytes(fd), "import b\n") << c.name;
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace gyx
