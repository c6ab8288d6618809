// Fuzz target for the configuration reader with its validation
// (Config::from_toml), on any bytes.
//
// Besides the sanitizers' findings, an input fails when:
//   - a configuration that loads breaks what the checks promise: sizes of at
//     least 1 and in order, ignore entries with files, list entries that are
//     neither empty nor absolute, source roots that do not overlap;
//   - a failure leaves the output configuration changed, names no problem,
//     carries a byte range outside the input (without its byte-order mark)
//     or a copy of the input other than the input;
//   - the printable text of the error holds a control character other than
//     the line break and the tab (it is echoed to a terminal);
//   - a byte-order mark in front changes the outcome in any way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config.h"
#include "util/unicode.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
  std::abort();
}

struct Outcome {
  bool ok = false;
  gyx::Config config;
  gyx::ConfigError error;
};

// A configuration that no text decodes into by chance: from_toml must
// leave it as it is on failure.
gyx::Config sentinel() {
  gyx::Config config;
  config.source_roots = {"\x01sentinel"};
  config.cycles.min_scc_size = 0;
  return config;
}

Outcome load(std::string_view text) {
  Outcome out;
  out.config = sentinel();
  gyx::Result<gyx::Config, gyx::ConfigError> loaded = gyx::Config::from_toml(text);
  out.ok = loaded.ok();
  if (out.ok) {
    out.config = std::move(loaded).value();
  } else {
    out.error = loaded.error();
  }
  return out;
}

// The entry test of the list checks: not blank, not absolute.
bool plain_relative(const std::string& entry) {
  std::string copy(gyx::unicode::trim_white_space(entry));
  if (copy.empty()) return false;
  for (char& c : copy) {
    if (c == '\\') c = '/';
  }
  return copy.front() != '/' && copy.substr(0, copy.find('/')).find(':') == std::string::npos;
}

void check_loaded(const gyx::Config& config) {
  const gyx::CyclesConfig& cycles = config.cycles;
  if (cycles.min_scc_size < 1) fail("min-scc-size below 1 was accepted");
  if (cycles.max_scc_size &&
      (*cycles.max_scc_size < 1 || *cycles.max_scc_size < cycles.min_scc_size)) {
    fail("max-scc-size out of order was accepted");
  }
  for (const gyx::IgnoredCycle& entry : cycles.ignore) {
    if (entry.files.empty()) fail("ignore entry without files was accepted");
  }
  for (const auto* list : {&cycles.cyclic_files, &config.exclude, &cycles.ignore_dirs}) {
    for (const std::string& entry : *list) {
      if (!plain_relative(entry)) fail("blank or absolute list entry was accepted:", entry);
    }
  }
  if (!config.validate_source_roots().ok()) fail("overlapping source roots were accepted");
  if (!config.validate().ok()) fail("a loaded configuration fails its own checks");
}

void check_failed(std::string_view text, const Outcome& o) {
  if (!(o.config == sentinel())) fail("a failure changed the output configuration");
  if (o.error.kind == gyx::ConfigError::Kind::Validation) {
    if (o.error.validation.empty()) fail("validation failure without a message");
  } else {
    std::string_view input =
        text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
    const gyx::TomlError& e = o.error.parse;
    if (e.message.empty()) fail("parse failure without a message");
    if (e.input != input) fail("the error's copy of the input differs from the input");
    if (e.span && (e.span->first > e.span->second || e.span->second > input.size())) {
      fail("error range outside the input:",
           std::to_string(e.span->first) + ".." + std::to_string(e.span->second));
    }
  }
  const std::string shown = o.error.to_string();
  for (char c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\n' && c != '\t') || b == 0x7F)
      fail("raw control character in the error text:", shown);
  }
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.ok != b.ok) return false;
  if (a.ok) return a.config == b.config;
  return a.error.kind == b.error.kind && a.error.to_string() == b.error.to_string() &&
         a.error.parse.keys == b.error.parse.keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome o = load(text);
  if (o.ok) {
    check_loaded(o.config);
  } else {
    check_failed(text, o);
  }
  if (!text.starts_with(kByteOrderMark)) {
    const std::string marked = std::string(kByteOrderMark) + std::string(text);
    if (!same(o, load(marked))) fail("a byte-order mark changes the outcome");
  }
  return 0;
}
