// The one failure of tokenizing and parsing Python: a description and where.
#pragma once

#include <cstdint>
#include <string>

namespace gyx::py {

struct SyntaxError {
  std::string message;  // e.g. "invalid syntax", "unterminated string literal"
  uint32_t offset = 0;  // byte offset into the source text
};

// Thrown inside the tokenizer and parser only; their entry points catch it
// and hand the SyntaxError back as a value.
struct SyntaxErrorException {
  SyntaxError error;
};

[[noreturn]] inline void throw_syntax_error(std::string message, uint32_t offset) {
  throw SyntaxErrorException{SyntaxError{std::move(message), offset}};
}

}  // namespace gyx::py
