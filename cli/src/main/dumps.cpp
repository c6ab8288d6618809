#include "main/dumps.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config_edit/cycles_edit.h"
#include "config_edit/patch_error.h"
#include "config_edit/toml_document.h"
#include "cycles/collect.h"
#include "main/config_write.h"
#include "util/console.h"
#include "util/message_text.h"
#include "util/utf8.h"

namespace gyx {
namespace {

// A list of strings in the pretty JSON layout, its elements two blanks
// deeper than `indent`; "[]" when empty.
void append_json_list(std::string& out, const std::vector<std::string>& texts, size_t indent) {
  const std::string list =
      nlohmann::json(texts).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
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

// Reports the outcome of a write, or fails with the write's error.
// `json_count` is the first member of the JSON outcome object (its key sorts
// before "path").
Status<RunError> finish_write(const Result<bool, PatchError>& result, const std::string& path,
                              bool json, const std::string& written_line,
                              const std::string& unchanged_line, std::string_view json_count_key,
                              size_t json_count) {
  if (!result.ok()) {
    return failure(RunError{
        fmt::format("failed to write {}: {}\n", message_text(path), result.error().to_string()),
        1});
  }
  bool written = result.value();
  console::err(written ? written_line : unchanged_line);
  if (json) {
    const nlohmann::ordered_json object = {{std::string(json_count_key), json_count},
                                           {"path", display_text(path)},
                                           {"written", written}};
    console::out(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }
  return {};
}

}  // namespace

std::string cyclic_files_dump(const std::vector<std::string>& texts,
                              bool ignore_derived_ancestor_init, bool json) {
  std::string out;
  if (json) {
    out = "{\n  \"version\": 2,\n  \"ignore_derived_ancestor_init\": ";
    out += ignore_derived_ancestor_init ? "true" : "false";
    out += ",\n  \"cyclic_files\": ";
    append_json_list(out, texts, 2);
    out += "\n}\n";
    return out;
  }
  out =
      "# paste under [cycles] in gyx.toml (merge into an existing [cycles] table if you have "
      "one)\n[cycles]\n";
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

Status<RunError> run_dump_stage(const Cli& cli, const Startup& run, const CycleStage& cycles) {
  const CyclesConfig& config = run.config.cycles;
  if (cli.dump_cyclic_files) {
    std::vector<std::string> texts = cyclic_file_texts(cycles.cyclic_file_set);
    if (!cli.write) {
      console::out(cyclic_files_dump(texts, config.ignore_derived_ancestor_init, run.json));
      return {};
    }
    const std::string& path = *run.config_path;
    auto result =
        edit_config_file(path, [&](TomlDocument& doc) { return set_cyclic_files(doc, texts); });
    const std::string shown = message_text(path);
    return finish_write(result, path, run.json,
                        fmt::format("wrote {}: cyclic-files {} entries (was {})\n", shown,
                                    texts.size(), config.cyclic_files.size()),
                        fmt::format("unchanged: cyclic-files {} entries\n", texts.size()),
                        "cyclic_files", texts.size());
  }

  if (!cli.write) {
    console::out(ignore_entries_dump(cycles.final_cycles, run.json));
    return {};
  }
  // New entries: display texts, which the editor keys ('\' as '/', sorted).
  // What counts as added is what the editor appended to the file as it was read under the lock: a
  // run started at the same time may have written some of them meanwhile,
  // and a key that two cycles share (a\b.py beside a/b.py) is written once.
  std::vector<std::vector<std::string>> entries;
  entries.reserve(cycles.final_cycles.size());
  for (const PathList& cycle : cycles.final_cycles) entries.push_back(display_texts(cycle));
  size_t added = 0;
  const std::string& path = *run.config_path;
  auto result = edit_config_file(path, [&](TomlDocument& doc) {
    std::optional<size_t> appended = merge_ignored_cycles(doc, entries);
    added = appended.value_or(0);
    return appended.has_value();
  });
  const std::string shown = message_text(path);
  return finish_write(result, path, run.json,
                      fmt::format("wrote {}: added {} ignore entries\n", shown, added),
                      "unchanged: no new ignore entries\n", "added_entries", added);
}

}  // namespace gyx
