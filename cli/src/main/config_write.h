// Writes of edits into "gyx.toml" by `--write`: the file is read again and
// edited under a lock, and replaced whole without ever being left
// half-written.
#pragma once

#include <functional>
#include <string>

#include "config_edit/patch_error.h"
#include "config_edit/toml_document.h"
#include "util/result.h"

namespace gyx {

// Reads the configuration file at `path` again, parses it, applies `edit`
// and writes the file when its rendered text changed. Returns whether it
// was written, or the failure of reading (`Io`), parsing (`Parse`) or
// writing (`Io`). `edit` returns false, changing nothing, when the document
// has no shape it can edit; that is a `Parse` failure.
//
// Writers are serialised: an exclusive advisory lock (flock) on the file is
// held from the read until the new text has replaced the old, and `edit`
// sees the text as it is once the lock is held, so that two runs started
// together both keep their edits.
Result<bool, PatchError> edit_config_file(const std::string& path,
                                          const std::function<bool(TomlDocument&)>& edit);

// Replaces the whole content of the file at `path` with `content` without
// ever leaving it half-written: the text goes to a new file beside the
// target (a symbolic link is followed to it), which takes the target's
// permission bits and is renamed over it. A file the user may not write is
// refused as such. Where the directory does not let a new file be made or
// renamed over the old one (a read-only directory; a sticky directory and a
// file of another user), the file is left as it was and the error names the
// directory: the file cannot be rewritten in place without a moment at
// which it holds neither text whole. Fails with the error text; no
// temporary file is left behind.
Status<std::string> replace_file_content(const std::string& path, const std::string& content);

}  // namespace gyx
