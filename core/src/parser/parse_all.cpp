#include "parser/parse_all.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "parser/imports.h"
#include "util/path_text.h"
#include "util/text_file.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// Read buffers larger than this are freed after their file, so that one huge
// file does not pin its memory on its thread.
constexpr size_t kKeptReadBuffer = 4 << 20;
// Import lists longer than this, or whose texts and name lists grew by more
// bytes than kKeptImportBytes, are freed after their file, likewise.
constexpr size_t kKeptImports = 4096;
constexpr size_t kKeptImportBytes = 1 << 20;

ParsedFile parse_one(size_t index, const PythonFile& file, const ParseConfig& config,
                     std::string_view project_root, const ImportSink& sink) {
  ParsedFile out;
  out.file = &file;
  // Only a failed file reports its whole path, and a file in a directory
  // left open is read without it: it is joined only where needed.
  auto whole_path = [&] { return join_path(project_root, file.path); };
  // One buffer per thread, reused from file to file: a fresh one per file
  // would pay the page faults of new memory every time.
  thread_local ReadBuffer buffer;
  struct Release {
    ~Release() {
      if (buffer.capacity() > kKeptReadBuffer) buffer.release();
    }
  } release;
  // In its directory, left open by discovery, the file is opened by its name
  // (the final component of its path): one lookup instead of one per component.
  if (Status<std::string> read =
          file.dir_fd >= 0
              ? read_file_at(file.dir_fd, file.path.c_str() + (file.path.rfind('/') + 1), &buffer,
                             kMaxTextFileBytes, kImportTextPadding)
              : read_file(whole_path(), &buffer, kMaxTextFileBytes, kImportTextPadding);
      !read.ok()) {
    out.path = whole_path();
    out.failure = FileFailure{FileFailure::Kind::ReadError, read.error()};
    return out;
  }
  const std::string_view text = buffer.text();
  size_t valid = utf8_valid_prefix(text);
  if (valid != text.size()) {
    out.path = whole_path();
    out.failure = FileFailure{FileFailure::Kind::ReadError,
                              "invalid UTF-8 at byte offset " + std::to_string(valid)};
    return out;
  }
  // The buffer carries the padding that lets the tokenizer scan it in place.
  buffer.pad(kImportTextPadding);
  // One import list per thread, its items' memory reused from file to file.
  thread_local ImportList list;
  struct ReleaseList {
    ~ReleaseList() {
      if (list.items.size() > kKeptImports || list.grown > kKeptImportBytes) list = ImportList();
    }
  } release_list;
  Status<std::string> parsed = extract_imports_into(text, config, &list);
  if (parsed.ok()) {
    const std::span<const RawImport> imports = list.view();
    if (sink.consume) sink.consume(index, file, imports);
    if (sink.keep) out.imports.emplace(imports.begin(), imports.end());
  } else {
    out.failure =
        FileFailure{FileFailure::Kind::ParseError, "invalid Python syntax: " + parsed.error()};
  }
  return out;
}

// The indices of `files`, largest first by size class (files within a
// factor of two of each other keep discovery order): a large file started
// last would leave one thread parsing it while the others idle.
std::vector<uint32_t> largest_first(const std::vector<const PythonFile*>& files) {
  std::array<std::vector<uint32_t>, 65> classes;  // by bit width of the size
  for (uint32_t i = 0; i < files.size(); ++i) classes[std::bit_width(files[i]->size)].push_back(i);
  std::vector<uint32_t> order;
  order.reserve(files.size());
  for (auto c = classes.rbegin(); c != classes.rend(); ++c)
    order.insert(order.end(), c->begin(), c->end());
  return order;
}

}  // namespace

ExtractEvent extract_event(const ParsedFile& parsed) {
  ExtractEvent event;
  if (!parsed.failure) {
    event.kind = ExtractEvent::Kind::Parsed;
    event.module = parsed.file->module;
    if (parsed.imports) event.imports = &*parsed.imports;
  } else if (parsed.failure->kind == FileFailure::Kind::ReadError) {
    event.kind = ExtractEvent::Kind::ReadError;
    event.path = parsed.path;
    event.message = parsed.failure->message;
  } else {
    event.kind = ExtractEvent::Kind::ParseError;
    event.module = parsed.file->module;
    event.message = parsed.failure->message;
  }
  return event;
}

std::vector<ParsedFile> parse_all(const DiscoveryResult& discovery, const ParseConfig& config,
                                  std::string_view project_root, const ExtractProgress& progress,
                                  const ImportSink& sink) {
  std::vector<const PythonFile*> files;
  for (const SourceRoot& root : discovery.roots) {
    for (const PythonFile& file : root.files) files.push_back(&file);
  }
  std::vector<ParsedFile> parsed(files.size());
  // Every worker takes the next file of one shared queue, so the files start
  // in that order whatever the pool does; each record lands in its own slot.
  const std::vector<uint32_t> order = largest_first(files);
  std::atomic<size_t> next{0};
  const size_t workers =
      std::min(files.size(), static_cast<size_t>(tbb::this_task_arena::max_concurrency()));
  tbb::parallel_for(
      tbb::blocked_range<size_t>(0, workers, 1),
      [&](const tbb::blocked_range<size_t>&) {
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < order.size();) {
          const uint32_t i = order[k];
          parsed[i] = parse_one(i, *files[i], config, project_root, sink);
        }
      },
      tbb::simple_partitioner());
  if (progress) {
    for (const ParsedFile& record : parsed) progress(extract_event(record));
  }
  return parsed;
}

}  // namespace gyx
