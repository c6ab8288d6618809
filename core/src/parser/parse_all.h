// Parallel reading and import extraction of every discovered file, with the
// per-file progress events handed out afterwards in discovery order.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "discovery/discovery.h"
#include "parser/raw_import.h"

namespace gyx {

// Why a file has no import list.
struct FileFailure {
  enum class Kind {
    ReadError,   // the file could not be read, or is not valid UTF-8
    ParseError,  // "invalid Python syntax: {extractor's error}"
  };
  Kind kind = Kind::ReadError;
  std::string message;

  bool operator==(const FileFailure&) const = default;
};

// One file's outcome: `failure` is set when the file failed; otherwise
// `imports` holds its list, unless the list was handed to an ImportSink that
// did not keep it.
struct ParsedFile {
  // The file's record in the DiscoveryResult, which must outlive this record.
  const PythonFile* file = nullptr;
  // The project root joined with file->path, the path that was read; set
  // only for a read error, the one failure whose report names it.
  std::string path;
  std::optional<std::vector<RawImport>> imports;
  std::optional<FileFailure> failure;
};

// What becomes of each import list on the worker thread that extracted it.
// Using the list there, while it is fresh in that thread's cache, and then
// dropping it spares holding every file's list until the end of the run.
struct ImportSink {
  // Called once per file that parsed, on the worker, with the file's index in
  // the result; calls for different files run concurrently, so each must
  // write only what belongs to its own index. `imports` lies in the worker's
  // memory for the next file: it is valid during the call only, and the call
  // must start no parallel work (the worker could take up another file
  // meanwhile and overwrite it).
  std::function<void(size_t index, const PythonFile& file, std::span<const RawImport> imports)>
      consume;
  // Whether the record keeps the list after `consume` (for a later reader).
  bool keep = true;
};

// The progress event of one file. Borrows from its ParsedFile (`module`,
// `imports`, `path`), owns only `message`; valid during the callback call.
struct ExtractEvent {
  enum class Kind {
    Parsed,      // `module` set; `imports` too when the record kept its list
    ReadError,   // `path` (the record's path) and `message` set
    ParseError,  // `module` and `message` set
  };
  Kind kind = Kind::Parsed;
  std::string_view module;
  const std::vector<RawImport>* imports = nullptr;
  std::string_view path;
  std::string message;
};

using ExtractProgress = std::function<void(const ExtractEvent&)>;

// Reads each file of `discovery` (roots in order, files in their order) at
// project_root joined with its path, whole, and extracts its imports by the
// rules of `config`, in parallel on the TBB worker pool, the largest files
// (by their discovered size) first. Returns one record per file, in
// discovery order whatever the parse order; a file that cannot be read, is
// not UTF-8 or does not parse gets its failure and never stops the run.
// Each worker thread reads into one buffer of its own, reused from file to
// file, so at most one text per worker is held; buffers grown past a few MB
// by a large file are freed after it.
//
// When `sink.consume` is set, each list is handed to it as soon as it is
// extracted, and kept in the record only with `sink.keep`. When `progress`
// is set it is called once per file after all files were parsed, on the
// calling thread, in the order of the result. Never fails.
std::vector<ParsedFile> parse_all(const DiscoveryResult& discovery, const ParseConfig& config,
                                  std::string_view project_root,
                                  const ExtractProgress& progress = nullptr,
                                  const ImportSink& sink = {});

// The event of one record (the step that parse_all's callback loop takes).
ExtractEvent extract_event(const ParsedFile& parsed);

}  // namespace gyx
