// Fuzz target for the strict JSON report reader and the report writer.
//
// Besides the sanitizers' findings, an input fails when:
//   - the reader refuses it with a message that does not end in
//     " at line L column C", that is not valid UTF-8, or that carries the
//     JSON library's own exception text (unless the input does);
//   - the reader accepts it, but the records written back and read again
//     differ from those read, or writing them a second time gives other
//     text (the written form is a fixed point).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "output/json_reader.h"
#include "output/json_writer.h"
#include "util/utf8.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
  std::abort();
}

void check_error(const std::string& error, std::string_view text) {
  static const std::regex kPosition(" at line [1-9][0-9]* column [0-9]+$");
  if (!std::regex_search(error, kPosition)) fail("error text without position:", error);
  if (!gyx::is_valid_utf8(error)) fail("error text is not UTF-8:", error);
  // The parser quotes what it read, which may hold anything.
  constexpr std::string_view kLibrary = "[json.exception.";
  if (error.find(kLibrary) != std::string::npos && text.find(kLibrary) == std::string_view::npos) {
    fail("library exception text:", error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gyx::Result<gyx::JsonReport, std::string> report = gyx::read_json_report(text);
  if (!report.ok()) {
    check_error(report.error(), text);
    return 0;
  }
  const std::string written = gyx::write_json_report(report.value());
  gyx::Result<gyx::JsonReport, std::string> again = gyx::read_json_report(written);
  if (!again.ok()) fail("written report does not read back:", again.error() + "\n" + written);
  if (!(again.value() == report.value())) fail("records changed on the way back:", written);
  if (gyx::write_json_report(again.value()) != written)
    fail("written text changed on the second write:", written);
  return 0;
}
