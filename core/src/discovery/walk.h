// Source discovery: walks every configured source root for Python files and
// names their modules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/config.h"
#include "discovery/discovery.h"
#include "discovery/error.h"
#include "util/result.h"

namespace gyx {

// Walks each entry of `config.source_roots` (nothing else is read), in order,
// below `project_root`, and returns one SourceRoot per entry,
// each holding its regular files whose extension is exactly "py", sorted in
// path order of their paths inside the root. Hidden entries are walked, no
// ignore files are read, symbolic links are never followed (a root that is
// itself a link to a directory yields no files). Files whose path inside the
// root is not valid UTF-8 are left out: no import can name them, so they can
// never be part of a cycle.
//
// Fails when a root does not exist or is not a directory (later roots are
// not examined), or when walking a root met an error (after that root was
// walked whole; which error is kept when there are several is not fixed).
// Prints nothing.
// Running out of memory, on any walker thread, throws std::bad_alloc here.
//
// `walker_threads` is the walker's thread count, at most 12; 0 means the
// default (the available processors, at most 12).
Result<DiscoveryResult, DiscoveryError> discover(const Config& config,
                                                 std::string_view project_root,
                                                 size_t walker_threads = 0);

// Grows the process's descriptor table to hold every directory that
// discover may keep open. Growing the table while the process has more than
// one thread waits for an RCU grace period (tens of milliseconds here):
// called while the process has one thread, before any other starts, this
// spares discover that wait (discover then finds the table large enough).
void reserve_discovery_descriptors();

// Forgets the directories that `discovery` holds open for reading its files
// (every dir_fd becomes -1) and closes them, on the TBB pool, unless a copy
// of the result still shares them. Once the files are read, holding them
// open only makes the process's end close them one by one.
void close_directories(DiscoveryResult* discovery);

}  // namespace gyx
