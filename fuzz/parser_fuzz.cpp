// Fuzz target for the Python tokenizer, parser and import extraction.
//
// Bytes that are not UTF-8 must be rejected with a well-formed error text.
// Every well-formed UTF-8 input is extracted under four settings; besides
// the sanitizers' findings, an input fails when the results break what must
// hold whatever the text:
//   - the parse does not depend on the settings: all four accept or all
//     reject, with the same error text, which ends in " at byte offset N"
//     with N at most the input size (the default settings only check the
//     bodies of functions, classes and blocks, the others build them);
//   - every record is well formed and its line lies within the text;
//   - the default list is the module-level part of the local-imports list,
//     and string imports only add records: without them the statement
//     records are the same, in the same order;
//   - line ends and a byte-order mark change nothing: the text with every
//     '\n' written as "\r\n" (when it has no '\r' of its own), and the text
//     behind a byte-order mark, give the same decision and the same records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/config_fixture_test.h"
#include "parser/imports.h"
#include "util/utf8.h"

namespace {

struct Outcome {
  bool ok = false;
  std::vector<gyx::RawImport> imports;
  std::string error;
};

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
  std::abort();
}

Outcome run(std::string_view text, bool local, bool strings, gyx::StringImportsMode mode,
            size_t min_dots) {
  Outcome out;
  gyx::ImportsResult result =
      gyx::extract_imports(text, gyx::testing::parse_config(local, strings, mode, min_dots));
  out.ok = result.ok();
  if (out.ok) out.imports = std::move(result).value();
  else out.error = result.error();
  return out;
}

void check_error(const std::string& error, size_t size) {
  static constexpr std::string_view kAt = " at byte offset ";
  const size_t at = error.rfind(kAt);
  if (at == std::string::npos || at == 0) fail("error text without offset:", error);
  const std::string digits = error.substr(at + kAt.size());
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    fail("error offset is not a number:", error);
  }
  if (std::stoull(digits) > size) fail("error offset past the end:", error);
}

void check_records(const std::vector<gyx::RawImport>& imports, uint32_t last_line) {
  for (const gyx::RawImport& r : imports) {
    if (r.line < 1 || r.line > last_line) fail("line out of range");
    if (r.names.empty()) fail("record without names");
    for (const auto& n : r.names) {
      if (n.name.empty()) fail("empty imported name");
    }
    switch (r.kind) {
      case gyx::ImportKind::Import:
        if (r.module || r.level != 0) fail("import statement with module or level");
        break;
      case gyx::ImportKind::From:
        if (!r.module && r.level == 0) fail("from-import without module and level");
        if (r.module && r.module->empty()) fail("from-import with empty module");
        break;
      case gyx::ImportKind::String:
        if (r.module || r.level != 0 || r.names.size() != 1 || r.names[0].asname) {
          fail("malformed string import");
        }
        if (r.names[0].name.front() == '.' || r.names[0].name.back() == '.') {
          fail("string import is not a dotted name:", std::string(r.names[0].name));
        }
        break;
    }
  }
}

std::vector<gyx::RawImport> statements_only(const std::vector<gyx::RawImport>& imports) {
  std::vector<gyx::RawImport> out;
  for (const auto& r : imports) {
    if (r.kind != gyx::ImportKind::String) out.push_back(r);
  }
  return out;
}

// True when `part` is `whole` with some records left out.
bool is_subsequence(const std::vector<gyx::RawImport>& part,
                    const std::vector<gyx::RawImport>& whole) {
  size_t i = 0;
  for (const auto& r : whole) {
    if (i < part.size() && part[i] == r) ++i;
  }
  return i == part.size();
}

// The text written with "\r\n" line ends, and behind a byte-order mark,
// must read as `all` (local imports, every string constant) says.
void check_same_meaning(std::string_view text, const Outcome& all) {
  using M = gyx::StringImportsMode;
  if (text.find('\r') == std::string_view::npos) {
    std::string crlf;
    crlf.reserve(text.size() * 2);
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    const Outcome o = run(crlf, true, true, M::All, 0);
    if (o.ok != all.ok)
      fail("\"\\r\\n\" line ends change accept/reject:", o.error + " / " + all.error);
    if (o.ok && o.imports != all.imports) fail("\"\\r\\n\" line ends change the records");
  }
  if (!text.starts_with("\xEF\xBB\xBF")) {
    const Outcome o = run("\xEF\xBB\xBF" + std::string(text), true, true, M::All, 0);
    if (o.ok != all.ok)
      fail("a byte-order mark changes accept/reject:", o.error + " / " + all.error);
    if (o.ok && o.imports != all.imports) fail("a byte-order mark changes the records");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using M = gyx::StringImportsMode;
  if (!gyx::is_valid_utf8(text)) {
    // Bytes that are not UTF-8 are turned down like a syntax error.
    const Outcome o = run(text, true, true, M::All, 0);
    if (o.ok) fail("text that is not UTF-8 was accepted");
    check_error(o.error, size);
    return 0;
  }
  const uint32_t last_line = 1 + static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));

  const Outcome defaults = run(text, false, false, M::CallSites, 2);
  const Outcome local = run(text, true, false, M::CallSites, 2);
  const Outcome calls = run(text, true, true, M::CallSites, 2);
  const Outcome all = run(text, true, true, M::All, 0);

  for (const Outcome* o : {&local, &calls, &all}) {
    if (o->ok != defaults.ok) fail("accept/reject depends on the settings");
    if (!o->ok && o->error != defaults.error) fail("error text depends on the settings");
  }
  check_same_meaning(text, all);
  if (!defaults.ok) {
    check_error(defaults.error, size);
    return 0;
  }
  for (const Outcome* o : {&defaults, &local, &calls, &all}) check_records(o->imports, last_line);
  for (const auto& r : defaults.imports) {
    if (r.kind == gyx::ImportKind::String) fail("string import with string imports off");
  }
  if (!is_subsequence(defaults.imports, local.imports)) {
    fail("default records are not part of the local-imports records");
  }
  if (statements_only(calls.imports) != local.imports ||
      statements_only(all.imports) != local.imports) {
    fail("string imports changed the statement records");
  }
  return 0;
}
