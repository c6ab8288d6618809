#include "main/config_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "main/temp_file_guard.h"
#include "util/message_text.h"
#include "util/system_error.h"
#include "util/text_file.h"

namespace gyx {
namespace {

// Opens the file at `path` and takes an exclusive lock on it. The writer
// that held the lock before may have renamed a new file over the path
// meanwhile; a lock on the old file then guards nothing, so it is taken
// again on the file the path names now. Returns the open descriptor. Only a
// regular file is opened: a FIFO or a device cannot be replaced by a new
// file, and opening one could wait for ever.
Result<int, std::string> lock_file(const std::string& path) {
  for (;;) {
    Result<int, std::string> opened = open_regular_file(path);
    if (!opened.ok()) return opened;
    const int fd = opened.value();
    int rc;
    while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      std::string error = fmt::format("cannot lock the file: {}", system_error_text(errno));
      close(fd);
      return failure(std::move(error));
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return fd;
    }
    close(fd);
  }
}

// An open descriptor, closed when the object ends; closing it releases
// the lock taken on it.
class HeldLock {
 public:
  explicit HeldLock(int fd) : fd_(fd) {}
  ~HeldLock() { close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

}  // namespace

Result<bool, PatchError> edit_config_file(const std::string& path,
                                          const std::function<bool(TomlDocument&)>& edit) {
  Result<int, std::string> fd = lock_file(path);
  if (!fd.ok()) return failure(PatchError{PatchError::Kind::Io, fd.error()});
  HeldLock lock(fd.value());
  Result<std::string, std::string> text = read_text_file(path);
  if (!text.ok()) return failure(PatchError{PatchError::Kind::Io, text.error()});
  Result<TomlDocument, std::string> doc = TomlDocument::parse(std::move(text).value());
  if (!doc.ok()) return failure(PatchError{PatchError::Kind::Parse, doc.error()});
  const std::string before = doc->render();
  if (!edit(doc.value())) {
    // Only a file that no longer loads as a configuration gets here.
    return failure(PatchError{PatchError::Kind::Parse,
                              "the [cycles] table does not have a shape that can be edited"});
  }
  std::string after = doc->render();
  if (after == before) return false;
  Status<std::string> written = replace_file_content(path, after);
  if (!written.ok()) return failure(PatchError{PatchError::Kind::Io, written.error()});
  return true;
}

Status<std::string> replace_file_content(const std::string& path, const std::string& content) {
  // A symbolic link stays a link: its target is what gets replaced.
  std::string target = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return failure(system_error_text(errno));
  // Renaming needs only the directory's permission; a file the user may not
  // write must stay as it is. Whatever the path names by now, the check
  // does not wait.
  int writable = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writable < 0) return failure(system_error_text(errno));
  close(writable);

  size_t slash = target.rfind('/');
  std::string dir_prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string dir_shown = dir_prefix.empty()       ? "."
                          : dir_prefix.size() == 1 ? "/"
                                                   : dir_prefix.substr(0, slash);
  dir_shown = message_text(dir_shown);
  std::string temp = dir_prefix + "." + target.substr(dir_prefix.size()) + ".XXXXXX";
  int fd = create_temporary_file(&temp);
  if (fd < 0) {
    return failure(fmt::format("cannot create a temporary file in directory '{}': {}", dir_shown,
                               system_error_text(errno)));
  }
  std::string error;
  if (fchmod(fd, st.st_mode & 07777) != 0) error = system_error_text(errno);
  // Keeping the owner works only for a privileged user; others own their new file anyway.
  if (fchown(fd, st.st_uid, st.st_gid) != 0) {
  }
  if (error.empty()) {
    if (Status<std::string> written = write_all(fd, content); !written.ok())
      error = written.error();
  }
  if (error.empty() && fsync(fd) != 0) error = system_error_text(errno);
  if (close(fd) != 0 && error.empty()) error = system_error_text(errno);
  settle_temporary_file([&] {
    if (error.empty() && rename(temp.c_str(), target.c_str()) != 0) {
      error = fmt::format("cannot rename the temporary file over it in directory '{}': {}",
                          dir_shown, system_error_text(errno));
    }
    if (!error.empty()) unlink(temp.c_str());
  });
  if (!error.empty()) return failure(std::move(error));
  // Make the rename itself durable; a failure here loses nothing.
  int dir = open(dir_prefix.empty() ? "." : dir_prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace gyx
