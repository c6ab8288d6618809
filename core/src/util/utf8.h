// UTF-8 bytes: decoding, checking, encoding, and the display text of byte
// strings (paths, file contents) that may not be UTF-8.
//
// Every function here follows one rule for ill-formed input: each maximal
// ill-formed subsequence (the longest start of a would-be sequence that is
// still possible, or else one byte) counts as one bad character. Overlong
// forms, encoded surrogates, anything above U+10FFFF and truncated sequences
// are ill-formed. All functions are pure and safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gyx {

// Stands for an ill-formed sequence; no code point has this value.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the code point that starts at byte `*pos` of `text` and advances
// `*pos` past it. An ill-formed sequence yields `kInvalidCodePoint` and
// advances past its maximal ill-formed subsequence (at least one byte).
// Requires `*pos < text.size()`.
char32_t next_code_point(std::string_view text, size_t* pos);

// Length of the longest prefix of `bytes` that is well-formed UTF-8. Equals
// bytes.size() exactly when the whole text is valid.
size_t utf8_valid_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) {
  return utf8_valid_prefix(bytes) == bytes.size();
}

// Appends `bytes` to `*out` as showable text: every maximal ill-formed
// subsequence is replaced by one U+FFFD replacement character; valid text is
// appended unchanged.
void append_display_text(std::string_view bytes, std::string* out);

// `bytes` as showable text, as `append_display_text` makes it.
std::string display_text(std::string_view bytes);

// Appends `cp` to `*out` as UTF-8. `cp` must be at most U+10FFFF; surrogate
// code points are encoded like any other (Python string literals may hold
// them).
void append_utf8(char32_t cp, std::string* out);

}  // namespace gyx
