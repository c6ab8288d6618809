// The failure of reading "gyx.toml": the TOML reader's error, or a failed
// semantic check. Plain values returned to the driver, which prints them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gyx {

// A syntax error, or a document that does not decode into a Config (a
// missing required key, a value of the wrong type, a negative size, an
// unknown mode).
struct TomlError {
  // What is wrong. Decoding failures name the key path in it; syntax errors
  // carry the reader's own wording.
  std::string message;
  // Byte range [first, second) of the offending text within `input`, when
  // known. May be empty (first == second) at the end of the input.
  std::optional<std::pair<size_t, size_t>> span;
  // Key path of the value being decoded, outermost key first (for a bad
  // minimum size: "cycles", "min-scc-size"); empty for syntax errors.
  std::vector<std::string> keys;
  // The whole input text (without a byte-order mark), to quote the line.
  std::string input;

  // The printable text: "line L, column C: " (1-based, columns counted in
  // characters) when the span is known, the message, and then the offending
  // line quoted with a caret mark under the span. Several lines, no final
  // newline. Control characters of the message and the line are escaped
  // (message_text), the mark widened to match.
  std::string to_string() const;
};

struct ConfigError {
  enum class Kind {
    Parse,       // `parse` holds the TOML reader's error
    Validation,  // `validation` holds the failed check's message
  };

  Kind kind = Kind::Parse;
  TomlError parse;
  std::string validation;

  // The printable text: the validation message with its control characters
  // escaped (message_text), or the TOML reader's error text
  // (TomlError::to_string). No final newline.
  std::string to_string() const;
};

}  // namespace gyx
