#include "main/dumps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <variant>

#include "config_edit/cycles_edit.h"
#include "config_edit/patch_error.h"
#include "config_edit/toml_document.h"
#include "util/utf8.h"
#include "main/console.h"
#include "main/json_output.h"
#include "util/text_file.h"

namespace gyx {
namespace {

std::string errno_text(int error) { return std::strerror(error); }

// A list of strings in the pretty JSON layout, its elements two blanks
// deeper than `indent`; "[]" when empty.
void append_json_list(std::string& out, const std::vector<std::string>& texts, size_t indent) {
  const std::string list = nlohmann::json(texts).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  for (char c : list) {
    out.push_back(c);
    if (c == '\n') out.append(indent, ' ');  // escaped strings hold no line break
  }
}

std::vector<std::string> display_texts(const PathList& files) {
  std::vector<std::string> texts;
  texts.reserve(files.size());
  for (const std::string& file : files) texts.push_back(display_text(file));
  return texts;
}

std::string write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_text(errno);
    content.remove_prefix(static_cast<size_t>(n));
  }
  return "";
}

// Rewrites an open file from its start. The space is reserved first, so a
// full disk fails before a byte of the old text is overwritten.
std::string rewrite_in_place(int fd, const std::string& content) {
  if (!content.empty()) {
    int rc = posix_fallocate(fd, 0, static_cast<off_t>(content.size()));
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) return errno_text(rc);
  }
  if (lseek(fd, 0, SEEK_SET) < 0) return errno_text(errno);
  std::string error = write_all(fd, content);
  if (error.empty() && ftruncate(fd, static_cast<off_t>(content.size())) != 0) error = errno_text(errno);
  if (error.empty() && fsync(fd) != 0) error = errno_text(errno);
  return error;
}

// Reads the configuration file again, parses it, applies `edit` and writes
// the file when the text changed. Returns whether it was written.
std::variant<bool, PatchError> edit_config_file(const std::string& path,
                                                const std::function<bool(TomlDocument&)>& edit) {
  std::string text, error;
  if (!read_text_file(path, &text, &error)) return PatchError{PatchError::Kind::Io, error};
  std::optional<TomlDocument> doc = TomlDocument::parse(std::move(text), &error);
  if (!doc) return PatchError{PatchError::Kind::Parse, error};
  const std::string before = doc->render();
  if (!edit(*doc)) {
    // Only a file that no longer loads as a configuration gets here.
    return PatchError{PatchError::Kind::Parse, "the [cycles] table does not have a shape that can be edited"};
  }
  if (doc->render() == before) return false;
  error = replace_file_content(path, doc->render());
  if (!error.empty()) return PatchError{PatchError::Kind::Io, error};
  return true;
}

// Reports the outcome of a write and ends the process. `json_count` is the
// first member of the JSON outcome object (its key sorts before "path").
[[noreturn]] void finish_write(const std::variant<bool, PatchError>& result, const std::string& shown_path,
                               bool json, const std::string& written_line, const std::string& unchanged_line,
                               std::string_view json_count_key, size_t json_count) {
  if (const PatchError* error = std::get_if<PatchError>(&result)) {
    console::stop(fmt::format("error: failed to write {}: {}\n", shown_path, error->to_string()), 1);
  }
  bool written = std::get<bool>(result);
  console::err(written ? written_line : unchanged_line);
  if (json) {
    const nlohmann::ordered_json object = {
        {std::string(json_count_key), json_count}, {"path", shown_path}, {"written", written}};
    console::out(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }
  console::exit(0);
}

}  // namespace

std::string cyclic_files_dump(const std::vector<std::string>& texts, bool ignore_derived_ancestor_init,
                              bool json) {
  std::string out;
  if (json) {
    out = "{\n  \"version\": 2,\n  \"ignore_derived_ancestor_init\": ";
    out += ignore_derived_ancestor_init ? "true" : "false";
    out += ",\n  \"cyclic_files\": ";
    append_json_list(out, texts, 2);
    out += "\n}\n";
    return out;
  }
  out = "# paste under [cycles] in gyx.toml (merge into an existing [cycles] table if you have one)\n[cycles]\n";
  if (ignore_derived_ancestor_init) out += "ignore-derived-ancestor-init = true\n";
  if (texts.empty()) return out + "cyclic-files = []\n";
  out += "cyclic-files = [\n";
  for (const std::string& text : texts) out += "    \"" + text + "\",\n";
  return out + "]\n";
}

std::string ignore_entries_dump(const CycleList& cycles, bool json) {
  std::string out;
  if (json) {
    out = "{\n  \"version\": 2,\n  \"ignore_entries\": ";
    if (cycles.empty()) out += "[]";
    for (size_t i = 0; i < cycles.size(); ++i) {
      std::vector<std::string> texts = display_texts(cycles[i]);
      std::sort(texts.begin(), texts.end());
      out += i == 0 ? "[\n    {\n      \"files\": " : ",\n    {\n      \"files\": ";
      append_json_list(out, texts, 6);
      out += "\n    }";
      if (i + 1 == cycles.size()) out += "\n  ]";
    }
    return out + "\n}\n";
  }
  for (const PathList& cycle : cycles) {
    std::vector<std::string> quoted;
    for (const std::string& text : display_texts(cycle)) quoted.push_back("\"" + text + "\"");
    std::sort(quoted.begin(), quoted.end());  // the quote marks take part in the order
    out += fmt::format("[[cycles.ignore]]\nfiles = [{}]\n\n", fmt::join(quoted, ", "));
  }
  return out;
}

std::string replace_file_content(const std::string& path, const std::string& content) {
  // A symbolic link stays a link: its target is what gets replaced.
  std::string target = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return errno_text(errno);
  // Renaming needs only the directory's permission; a file the user may not
  // write must stay as it is.
  int in_place = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (in_place < 0) return errno_text(errno);

  size_t slash = target.rfind('/');
  std::string dir_prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string temp = dir_prefix + "." + target.substr(dir_prefix.size()) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    // No new file can be made beside it (a directory the user may not
    // write): rewrite the file itself.
    std::string error = rewrite_in_place(in_place, content);
    close(in_place);
    return error;
  }
  close(in_place);
  std::string error;
  if (fchmod(fd, st.st_mode & 07777) != 0) error = errno_text(errno);
  // Keeping the owner works only for a privileged user; others own their new file anyway.
  if (fchown(fd, st.st_uid, st.st_gid) != 0) {
  }
  if (error.empty()) error = write_all(fd, content);
  if (error.empty() && fsync(fd) != 0) error = errno_text(errno);
  if (close(fd) != 0 && error.empty()) error = errno_text(errno);
  if (error.empty() && rename(temp.c_str(), target.c_str()) != 0) error = errno_text(errno);
  if (!error.empty()) {
    unlink(temp.c_str());
    return error;
  }
  // Make the rename itself durable; a failure here loses nothing.
  int dir = open(dir_prefix.empty() ? "." : dir_prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return "";
}

void run_dump_stage(const Cli& cli, const Startup& run, const CycleStage& cycles) {
  const CyclesConfig& config = run.config.cycles;
  if (cli.write && !run.config_path) {
    console::stop("error: --write requires an existing gyx.toml, but none was found\n", 2);
  }
  if (cli.dump_cyclic_files) {
    std::vector<std::string> texts = cyclic_file_texts(cycles.cyclic_file_set);
    if (!cli.write) {
      console::out(cyclic_files_dump(texts, config.ignore_derived_ancestor_init, run.json));
      console::exit(0);
    }
    const std::string& path = *run.config_path;
    auto result = edit_config_file(path, [&](TomlDocument& doc) { return set_cyclic_files(doc, texts); });
    const std::string shown = display_text(path);
    finish_write(result, shown, run.json,
                 fmt::format("wrote {}: cyclic-files {} entries (was {})\n", shown, texts.size(),
                             config.cyclic_files.size()),
                 fmt::format("unchanged: cyclic-files {} entries\n", texts.size()), "cyclic_files", texts.size());
  }

  if (!cli.write) {
    console::out(ignore_entries_dump(cycles.final_cycles, run.json));
    console::exit(0);
  }
  // New entries: display texts, '\' as '/', sorted; each counts as added
  // when no configured entry has its key. A key that two cycles share (a\b.py
  // beside a/b.py) is written once and so counted once.
  std::vector<std::vector<std::string>> entries;
  entries.reserve(cycles.final_cycles.size());
  std::set<std::vector<std::string>> known;
  for (const IgnoredCycle& entry : config.ignore) known.insert(cycle_key(entry.files));
  size_t added = 0;
  for (const PathList& cycle : cycles.final_cycles) {
    entries.push_back(cycle_key(display_texts(cycle)));
    if (known.insert(entries.back()).second) ++added;
  }
  const std::string& path = *run.config_path;
  auto result = edit_config_file(path, [&](TomlDocument& doc) { return merge_ignored_cycles(doc, entries); });
  const std::string shown = display_text(path);
  finish_write(result, shown, run.json, fmt::format("wrote {}: added {} ignore entries\n", shown, added),
               "unchanged: no new ignore entries\n", "added_entries", added);
}

}  // namespace gyx
