#include "parser/parse_all.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "util/system_error.h"
#include "util/utf8.h"
#include "util/path_text.h"
#include "parser/imports.h"

namespace gyx {
namespace {

// A file's bytes, read whole. The buffer is left uninitialised before the
// read: zero-filling it would touch every byte once more for nothing.
struct FileText {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// Reads the file at `path` whole into `*text`. On failure sets `*error` to
// the system's text for the failure and returns false.
bool read_whole_file(const std::string& path, FileText* text, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = system_error_text(errno);
    return false;
  }
  struct stat st;
  size_t capacity = 0;
  if (fstat(fd, &st) == 0 && st.st_size > 0) capacity = static_cast<size_t>(st.st_size);
  // One spare byte shows at once whether the file grew since fstat.
  capacity += 1;
  auto buffer = std::unique_ptr<char[]>(new char[capacity]);
  size_t used = 0;
  for (;;) {
    if (used == capacity) {
      auto bigger = std::unique_ptr<char[]>(new char[capacity * 2]);
      std::memcpy(bigger.get(), buffer.get(), used);
      buffer = std::move(bigger);
      capacity *= 2;
    }
    ssize_t n = read(fd, buffer.get() + used, capacity - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = system_error_text(errno);  // e.g. "Is a directory"
      close(fd);
      return false;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  text->data = std::move(buffer);
  text->size = used;
  return true;
}

ParsedFile parse_one(const PythonFile& file, const ParseConfig& config, std::string_view project_root) {
  ParsedFile out;
  out.file = &file;
  out.path = join_path(project_root, file.path);
  FileText text;
  std::string error;
  if (!read_whole_file(out.path, &text, &error)) {
    out.failure = FileFailure{FileFailure::Kind::ReadError, std::move(error)};
    return out;
  }
  size_t valid = utf8_valid_prefix(text.view());
  if (valid != text.size) {
    out.failure = FileFailure{FileFailure::Kind::ReadError,
                              "invalid UTF-8 at byte offset " + std::to_string(valid)};
    return out;
  }
  std::vector<RawImport> imports;
  bool ok = extract_imports(text.view(), config, &imports, &error);
  // Only the record lives on; the text goes now.
  text.data.reset();
  if (ok) {
    out.imports = std::move(imports);
  } else {
    out.failure = FileFailure{FileFailure::Kind::ParseError, "invalid Python syntax: " + error};
  }
  return out;
}

}  // namespace

ExtractEvent extract_event(const ParsedFile& parsed) {
  ExtractEvent event;
  if (parsed.imports) {
    event.kind = ExtractEvent::Kind::Parsed;
    event.module = parsed.file->module;
    event.imports = &*parsed.imports;
  } else if (parsed.failure && parsed.failure->kind == FileFailure::Kind::ReadError) {
    event.kind = ExtractEvent::Kind::ReadError;
    event.path = parsed.path;
    event.message = parsed.failure->message;
  } else {
    event.kind = ExtractEvent::Kind::ParseError;
    event.module = parsed.file->module;
    if (parsed.failure) event.message = parsed.failure->message;
  }
  return event;
}

std::vector<ParsedFile> parse_all(const DiscoveryResult& discovery, const ParseConfig& config,
                                  std::string_view project_root, const ExtractProgress& progress) {
  std::vector<const PythonFile*> files;
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) files.push_back(&file);
  }
  std::vector<ParsedFile> parsed(files.size());
  tbb::parallel_for(tbb::blocked_range<size_t>(0, files.size()), [&](const tbb::blocked_range<size_t>& range) {
    for (size_t i = range.begin(); i != range.end(); ++i) {
      parsed[i] = parse_one(*files[i], config, project_root);
    }
  });
  if (progress) {
    for (const ParsedFile& record : parsed) progress(extract_event(record));
  }
  return parsed;
}

}  // namespace gyx
