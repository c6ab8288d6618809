// gyx_extract_dump: prints what gyx's import extraction makes of each file,
// for every setting combination the differential check compares.
//
// Usage: gyx_extract_dump [FILE...]   (no arguments: one path per stdin line)
//
// One JSON object per file and line, in the order the files were given:
//   {"file": ..., "status": "ok", "results": {COMBO: [record, ...], ...}}
//   {"file": ..., "status": "error", "error": ...}
//   {"file": ..., "status": "skip", "reason": ...}
// with the record shape and combination names of reference.py. A file whose
// combinations do not all succeed or all fail alike gets status
// "inconsistent": the parse must not depend on the settings.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/config.h"
#include "config/config_fixture_test.h"
#include "parser/imports.h"
#include "util/text_file.h"

namespace {

using nlohmann::json;

struct Combo {
  const char* name;
  gyx::ParseConfig config;
};

// Must match COMBOS in reference.py.
std::vector<Combo> all_combos() {
  using M = gyx::StringImportsMode;
  std::vector<Combo> combos;
  for (bool local : {false, true}) {
    combos.push_back(
        {local ? "L1S0" : "L0S0", gyx::testing::parse_config(local, false, M::CallSites, 2)});
    combos.push_back(
        {local ? "L1SC" : "L0SC", gyx::testing::parse_config(local, true, M::CallSites, 2)});
    combos.push_back({local ? "L1A0" : "L0A0", gyx::testing::parse_config(local, true, M::All, 0)});
    combos.push_back({local ? "L1A2" : "L0A2", gyx::testing::parse_config(local, true, M::All, 2)});
  }
  return combos;
}

const char* kind_text(gyx::ImportKind kind) {
  switch (kind) {
    case gyx::ImportKind::Import:
      return "import";
    case gyx::ImportKind::From:
      return "from";
    case gyx::ImportKind::String:
      return "string";
  }
  return "?";
}

json record_json(const gyx::RawImport& r) {
  json names = json::array();
  for (const auto& n : r.names) {
    names.push_back({n.name, n.asname ? json(*n.asname) : json(nullptr)});
  }
  return {{"kind", kind_text(r.kind)},
          {"module", r.module ? json(*r.module) : json(nullptr)},
          {"level", r.level},
          {"line", r.line},
          {"names", std::move(names)}};
}

json dump_file(const std::string& path, const std::vector<Combo>& combos) {
  json out = {{"file", path}};
  // Read as gyx reads source files: a file that is not UTF-8 is a read error.
  gyx::Result<std::string, std::string> read = gyx::read_text_file(path);
  if (!read.ok()) {
    out["status"] = "skip";
    out["reason"] = read.error();
    return out;
  }
  const std::string& text = read.value();
  json results = json::object();
  int failures = 0;
  std::string first_error;
  for (const Combo& combo : combos) {
    gyx::ImportsResult imports = gyx::extract_imports(text, combo.config);
    if (imports.ok()) {
      json list = json::array();
      for (const auto& r : imports.value()) list.push_back(record_json(r));
      results[combo.name] = std::move(list);
    } else {
      if (failures++ == 0) first_error = imports.error();
    }
  }
  if (failures == 0) {
    out["status"] = "ok";
    out["results"] = std::move(results);
  } else if (failures == static_cast<int>(combos.size())) {
    out["status"] = "error";
    out["error"] = first_error;
  } else {
    out["status"] = "inconsistent";
    out["error"] = first_error;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<Combo> combos = all_combos();
  auto emit = [&](const std::string& path) {
    // Flushed per file, so that after a crash the output names the culprit.
    std::cout << dump_file(path, combos).dump(-1, ' ', false, json::error_handler_t::replace)
              << '\n'
              << std::flush;
  };
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) emit(argv[i]);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty()) emit(line);
    }
  }
  std::cout.flush();
  return std::cout.good() ? 0 : 1;
}
